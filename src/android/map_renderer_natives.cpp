// The natives of the Java class MapRenderer: a vector-tile server drawn through OpenGL ES on the
// Java program's GL thread.
#include <memory>

#include "android/binding.h"
#include "android/guarded_value.h"
#include "render/gles/gles_helper.h"
#include "render/gles/vector_tile_server.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

/**
One share of the vector-tile server made for a Framework, with the OpenGL ES helper. It is made
and used on the thread whose GL context is current: starting the server compiles its shader
programs there.
*/
class VectorTileServerOwner
    {
    public:
    explicit VectorTileServerOwner(Framework& aFramework): m_server(CreateOpenGLESVectorTileServer(aFramework))
        {
        // A start that fails lets the server go with this share before the exception leaves.
        try
            {
            StartOpenGLESVectorTileServer(*m_server);
            }
        catch (...)
            {
            m_server.reset();
            throw;
            }
        }

    CVectorTileServer& Server() const { return *m_server; }

    private:
    std::shared_ptr<CVectorTileServer> m_server;
    };

} // namespace HalvorineAndroidAPI

extern "C" {

JNIEXPORT jlong JNICALL Java_com_halvorine_MapRenderer_createVectorTileServer(JNIEnv*, jclass, jlong aFramework)
    {
    Framework* framework = reinterpret_cast<Framework*>(aFramework);
    if (!framework)
        return 0;
    return GuardedValue(jlong(0), [&]
        {
        return jlong(reinterpret_cast<intptr_t>(new VectorTileServerOwner(*framework)));
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_MapRenderer_draw(JNIEnv*, jclass, jlong aOwner)
    {
    if (const auto* owner = reinterpret_cast<const VectorTileServerOwner*>(aOwner))
        Guarded([&]
            {
            owner->Server().Draw();
            return Result();
            });
    }

JNIEXPORT void JNICALL Java_com_halvorine_MapRenderer_destroyVectorTileServer(JNIEnv*, jclass, jlong aOwner)
    {
    delete reinterpret_cast<VectorTileServerOwner*>(aOwner);
    }

} // extern "C"
