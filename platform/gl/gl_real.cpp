// The table filled from the system's libGL and libGLU (Mesa). The quadrics
// share one GLU quadric with smooth normals, drawn filled.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/gl/gl_table.h"

namespace platform::gl {

namespace {
GLUquadric* quadric() {
  static GLUquadric* q = [] {
    GLUquadric* n = gluNewQuadric();
    gluQuadricNormals(n, GLU_SMOOTH);
    gluQuadricDrawStyle(n, GLU_FILL);
    return n;
  }();
  return q;
}
}  // namespace

bool fill_real(table& t) {
  t.Viewport = ::glViewport;
  t.ClearColor = ::glClearColor;
  t.Clear = ::glClear;
  t.MatrixMode = ::glMatrixMode;
  t.LoadIdentity = ::glLoadIdentity;
  t.Ortho = ::glOrtho;
  t.Frustum = ::glFrustum;
  t.Enable = ::glEnable;
  t.Disable = ::glDisable;
  t.ShadeModel = ::glShadeModel;
  t.PolygonMode = ::glPolygonMode;
  t.PolygonOffset = ::glPolygonOffset;
  t.BlendFunc = ::glBlendFunc;
  t.ColorMaterial = ::glColorMaterial;
  t.Lightfv = ::glLightfv;
  t.LightModelfv = ::glLightModelfv;
  t.Materialfv = ::glMaterialfv;
  t.Materialf = ::glMaterialf;
  t.Color3f = ::glColor3f;
  t.Color4f = ::glColor4f;
  t.Normal3f = ::glNormal3f;
  t.Vertex2f = ::glVertex2f;
  t.Vertex3f = ::glVertex3f;
  t.Begin = ::glBegin;
  t.End = ::glEnd;
  t.GenLists = ::glGenLists;
  t.NewList = ::glNewList;
  t.EndList = ::glEndList;
  t.CallList = ::glCallList;
  t.DeleteLists = ::glDeleteLists;
  t.PushMatrix = ::glPushMatrix;
  t.PopMatrix = ::glPopMatrix;
  t.Rotatef = ::glRotatef;
  t.Translatef = ::glTranslatef;
  t.Scalef = ::glScalef;
  t.LineWidth = ::glLineWidth;
  t.ReadBuffer = ::glReadBuffer;
  t.DrawBuffer = ::glDrawBuffer;
  t.Finish = ::glFinish;
  t.Perspective = ::gluPerspective;
  t.LookAt = ::gluLookAt;
  t.Sphere = [](GLdouble r, GLint sl, GLint st) { ::gluSphere(quadric(), r, sl, st); };
  t.Cylinder = [](GLdouble b, GLdouble tp, GLdouble h, GLint sl, GLint st) { ::gluCylinder(quadric(), b, tp, h, sl, st); };
  t.Disk = [](GLdouble i, GLdouble o, GLint sl, GLint lo) { ::gluDisk(quadric(), i, o, sl, lo); };
  return true;
}

}  // namespace platform::gl
