// The building draw group.

#include "render/gles/gles_buildings.h"

#include <GLES2/gl2.h>

#include "mapdata/map_object.h"
#include "render/gles/building_geometry.h"
#include "render/gles/gles_shaders.h"

namespace HalvorineCore {

CPolyhedronDrawGroup::CPolyhedronDrawGroup(COpenGLESVectorTileDrawData& aDrawData, std::shared_ptr<CPolygonShader> aShader,
                                           const TVectorObjectGroup& aGroup, double aUnitsPerMetre):
    CDrawGroup(aDrawData, aGroup),
    m_shader(std::move(aShader))
    {
    TTileVertexArrays& arrays = *aDrawData.VertexArrays();
    // The polyhedron arrays are shared by the tile's groups and hold three floats a vertex, so
    // this group's range starts at the current size divided by 3.
    m_first_vertex = uint32_t(arrays.polyhedronVertices.size() / 3);
    CBuildingGeometry geometry(arrays.polyhedronVertices, arrays.polyhedronColors, aUnitsPerMetre, aDrawData.NorthAzimuth());
    const Color defaultWall = CBuildingGeometry::DefaultWallColor(aGroup.color);
    // Written by the drawing thread once a frame; a tile built meanwhile takes either value.
    const Color blend = m_shader->BuildingBlendColor();
    // Only the objects from aGroup.first up to, but not including, aGroup.end belong to this
    // group.
    for (uint32_t i = aGroup.first; i < aGroup.end; i++)
        {
        const MapObject& object = *(*aGroup.objects)[i];
        // Border pieces that the tile store's clipping made for areas with borders.
        if (object.UserData().Value() == 2)
            continue;
        geometry.AddObject(object, defaultWall, blend);
        }
    // The count is whatever the geometry appended; a group whose objects add nothing has a count
    // of zero.
    m_vertex_count = uint32_t(arrays.polyhedronVertices.size() / 3) - m_first_vertex;
    }

void CPolyhedronDrawGroup::DrawFirstPass()
    {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    UseProgram(*m_shader);
    // Positions are three floats with a 12-byte stride; colours are three unsigned bytes,
    // normalised to 0..1, with a 3-byte stride.
    BindAttribute(TTileVertexArrays::KPolyhedronVertices, m_shader->vertexPositionAttribute, 3, GL_FLOAT, false, 12);
    BindAttribute(TTileVertexArrays::KPolyhedronColors, m_shader->colorAttribute, 3, GL_UNSIGNED_BYTE, true, 3);
    glDrawArrays(GL_TRIANGLES, GLint(m_first_vertex), GLsizei(m_vertex_count));
    Unbind({ m_shader->vertexPositionAttribute, m_shader->colorAttribute });
    // These three calls undo the settings above, leaving blending on and culling and depth testing
    // off.
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    }

} // namespace HalvorineCore
