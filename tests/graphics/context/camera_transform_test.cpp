#include "graphics/context/camera_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/result.h"

using namespace HalvorineCore;

namespace {

constexpr double KPi = std::numbers::pi;
constexpr double KDegree = KPi / 180;

/** A 4 x 4 matrix, rows first, for column vectors: written out here apart from Transform3D. */
using Mat4 = std::array<double, 16>;

Mat4 Mul(const Mat4& a, const Mat4& b)
    {
    Mat4 r {};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            for (int k = 0; k < 4; k++)
                r[size_t(4 * i + j)] += a[size_t(4 * i + k)] * b[size_t(4 * k + j)];
    return r;
    }

Mat4 Translation(double x, double y, double z) { return { 1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1 }; }
Mat4 Scaling(double x, double y, double z) { return { x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1 }; }
Mat4 AboutX(double a) { return { 1, 0, 0, 0, 0, std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1 }; }
Mat4 AboutY(double a) { return { std::cos(a), 0, std::sin(a), 0, 0, 1, 0, 0, -std::sin(a), 0, std::cos(a), 0, 0, 0, 0, 1 }; }
Mat4 AboutZ(double a) { return { std::cos(a), -std::sin(a), 0, 0, std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }; }

/** gluPerspective with aspect 1: z = -near to -1, z = -far to 1. */
Mat4 Projection(double fovDegrees, double near, double far)
    {
    const double f = 1 / std::tan(fovDegrees * KDegree / 2);
    return { f, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), 2 * far * near / (near - far), 0, 0, -1, 0 };
    }

/** The camera and view matrices by the steps of the construction, each applied after the ones before. */
void Expected(const CameraParam& c, Mat4& camera, Mat4& view)
    {
    camera = c.yFlip ? Scaling(1, -1, 1) : Scaling(1, 1, 1);
    camera = Mul(Translation(-c.position.x, -c.position.y, -c.position.z), camera);
    camera = Mul(AboutX(-KPi / 2), camera);
    camera = Mul(AboutY(std::clamp(c.azimuth, 0.0, 360.0) * KDegree), camera);
    camera = Mul(AboutX(-std::clamp(c.declination, -90.0, 90.0) * KDegree), camera);
    camera = Mul(AboutZ(c.rotation * KDegree), camera);
    const double w = c.viewRect.max.x - c.viewRect.min.x;
    const double h = c.viewRect.max.y - c.viewRect.min.y;
    view = Mul(Scaling(1, 1, -1), camera);
    view = Mul(Projection(c.fieldOfView, 1, 10 * std::max(w, h)), view);
    view = Mul(Scaling(1, -1, 1), view);
    view = Mul(Translation(1, 1, 1), view);
    view = Mul(Scaling(w / 2, h / 2, 0.5), view);
    view = Mul(Translation(c.viewRect.min.x, c.viewRect.min.y, 0), view);
    }

void ExpectNear(const Mat4& want, const Transform3D& got, const char* what)
    {
    for (size_t i = 0; i < 16; i++)
        EXPECT_NEAR(got.m[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << what << " element " << i;
    }

/** Points around the camera, through a and then b, come back. */
void ExpectInverse(const Transform3D& a, const Transform3D& b, const Point3<double>& camera)
    {
    for (const Point3<double>& offset: { Point3<double>(10, 20, 0), Point3<double>(-300, 400, 0), Point3<double>(7, -90, 5) })
        {
        const Point3<double> p(camera.x + offset.x, camera.y + offset.y, offset.z);
        Point3<double> q = p;
        a.Transform(q);
        b.Transform(q);
        // Inverting loses a few digits of the camera's coordinates.
        const double error = 1e-9 * std::max({ 1.0, std::fabs(camera.x), std::fabs(camera.y), std::fabs(camera.z) });
        EXPECT_NEAR(q.x, p.x, error);
        EXPECT_NEAR(q.y, p.y, error);
        EXPECT_NEAR(q.z, p.z, error);
        }
    }

/** A camera 150 pixels above the flat plane, south of the view it looks at, tilted 40 degrees down. */
CameraParam Camera()
    {
    CameraParam c;
    c.position = Point3<double>(100, 300, 150);
    c.declination = 40;
    c.fieldOfView = 60;
    c.viewRect = RectFP(0, 0, 200, 150);
    return c;
    }

} // namespace

TEST(TPerspectiveTransform, MatricesFollowTheConstruction)
    {
    std::vector<CameraParam> cameras;
    cameras.push_back(Camera());
    CameraParam c = Camera();
    c.yFlip = true;
    c.azimuth = 33;
    c.rotation = -12;
    c.viewRect = RectFP(10, 20, 650, 500);
    c.fieldOfView = 45;
    cameras.push_back(c);
    c.declination = -20;
    c.position = Point3<double>(-5e5, 2e6, 3000);
    cameras.push_back(c);
    for (const CameraParam& camera: cameras)
        {
        const TPerspectiveTransform t(camera);
        Mat4 wantCamera;
        Mat4 wantView;
        Expected(camera, wantCamera, wantView);
        ExpectNear(wantCamera, t.CameraTransform(), "camera");
        ExpectNear(wantView, t.ViewTransform(), "view");
        ExpectInverse(t.CameraTransform(), t.InverseCameraTransform(), camera.position);
        ExpectInverse(t.ViewTransform(), t.InverseViewTransform(), camera.position);
        }
    }

TEST(TPerspectiveTransform, AnglesAreHeldToTheirRanges)
    {
    CameraParam steep = Camera();
    steep.declination = 120;
    CameraParam straightDown = Camera();
    straightDown.declination = 90;
    EXPECT_TRUE(TPerspectiveTransform(steep).ViewTransform().VirtuallyEqual(TPerspectiveTransform(straightDown).ViewTransform()));
    CameraParam back = Camera();
    back.azimuth = -10;
    EXPECT_TRUE(TPerspectiveTransform(back).ViewTransform().VirtuallyEqual(TPerspectiveTransform(Camera()).ViewTransform()));
    CameraParam round = Camera();
    round.azimuth = 400;
    CameraParam full = Camera();
    full.azimuth = 360;
    EXPECT_TRUE(TPerspectiveTransform(round).ViewTransform().VirtuallyEqual(TPerspectiveTransform(full).ViewTransform()));
    }

TEST(TPerspectiveTransform, WhatTheCameraSees)
    {
    const TPerspectiveTransform t(Camera());
    // Looking 40 degrees down from 150 pixels up, the middle of the view is on the ground
    // 150 / tan(40) ahead, towards smaller y.
    Point2<double> middle(100, 300 - 150 / std::tan(40 * KDegree));
    t.Transform(middle);
    EXPECT_NEAR(middle.x, 100, 1e-9);
    EXPECT_NEAR(middle.y, 75, 1e-9);
    // Depth runs from 0 at the near plane to 1 at the far one, both along the viewing axis.
    for (const double distance: { 1.0, 2000.0 })
        {
        Point3<double> p(100, 300 - distance * std::cos(40 * KDegree), 150 - distance * std::sin(40 * KDegree));
        Point3<double> camera = p;
        t.TransformToCamera(camera);
        EXPECT_NEAR(camera.x, 0, 1e-9);
        EXPECT_NEAR(camera.y, 0, 1e-9);
        EXPECT_NEAR(camera.z, distance, 1e-9);
        t.TransformFromCamera(camera);
        EXPECT_NEAR(camera.y, p.y, 1e-9);
        t.Transform(p);
        EXPECT_NEAR(p.z, distance == 1 ? 0 : 1, 1e-9);
        EXPECT_NEAR(p.x, 100, 1e-6);
        }
    // Nearer ground shows lower in the view; ground to the right shows to the right.
    Point2<double> near(100, 250);
    Point2<double> right(150, 200);
    t.Transform(near);
    t.Transform(right);
    EXPECT_GT(near.y, 75);
    EXPECT_GT(right.x, 100);
    }

TEST(TPerspectiveTransform, DisplayPointsGoBackToTheGround)
    {
    CameraParam c = Camera();
    c.azimuth = 70;
    c.rotation = 8;
    c.yFlip = true;
    const TPerspectiveTransform t(c);
    for (int x = 0; x <= 200; x += 25)
        for (int y = 60; y <= 150; y += 30)
            {
            Point2<double> display(x, y);
            t.InverseTransform(display);
            Point2<double> again = display;
            t.Transform(again);
            EXPECT_NEAR(again.x, x, 1e-6);
            EXPECT_NEAR(again.y, y, 1e-6);
            }
    // A ray parallel to the plane meets it nowhere: its start's x and 0.
    Transform3D flat;
    flat.m[10] = 0;
    flat.m[11] = 5;
    Point2<double> p(3, 4);
    TPerspectiveTransform::InverseTransform(flat, p);
    EXPECT_EQ(p, Point2<double>(3, 0));
    }

TEST(TPerspectiveTransform, ImpossibleViewsAreRefused)
    {
    for (int which = 0; which < 3; which++)
        {
        CameraParam c = Camera();
        if (which == 0)
            c.fieldOfView = 0;
        else if (which == 1)
            c.fieldOfView = 190;
        else
            c.viewRect = RectFP(10, 10, 10, 200);
        try
            {
            TPerspectiveTransform t(c);
            FAIL() << which;
            }
        catch (Result r)
            {
            EXPECT_EQ(r, Result(KErrorInvalidParameter)) << which;
            }
        }
    }

TEST(ClipToZ, CutsPolygonsAtADepth)
    {
    using P = Point3<double>;
    EXPECT_TRUE(ClipToZ({}, 1).empty());
    EXPECT_TRUE(ClipToZ({ P(0, 0, 0.5), P(4, 0, -3), P(0, 4, 0.99) }, 1).empty());
    // Wholly in front: every point in order, the first again at the end.
    EXPECT_EQ(ClipToZ({ P(0, 0, 1), P(4, 0, 5), P(0, 4, 2) }, 1), (std::vector<P> { P(0, 0, 1), P(4, 0, 5), P(0, 4, 2), P(0, 0, 1) }));
    // One corner behind: a quadrilateral whose two new corners lie exactly at the depth.
    const std::vector<P> cut = ClipToZ({ P(0, 0, 3), P(6, 0, -1), P(0, 6, 3) }, 1.3);
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_EQ(cut[0], P(0, 0, 3));
    EXPECT_EQ(cut[1].z, 1.3);
    EXPECT_NEAR(cut[1].x, 6 * 1.7 / 4, 1e-12);
    EXPECT_EQ(cut[2].z, 1.3);
    EXPECT_NEAR(cut[2].x, 6 - 6 * 2.3 / 4, 1e-12);
    EXPECT_NEAR(cut[2].y, 6 * 2.3 / 4, 1e-12);
    EXPECT_EQ(cut[3], P(0, 6, 3));
    EXPECT_EQ(cut[4], P(0, 0, 3));
    // Starting behind: the first edge's start is left out.
    EXPECT_EQ(ClipToZ({ P(0, 0, 0), P(2, 0, 2), P(0, 2, 2) }, 1).front(), P(1, 0, 1));
    }
