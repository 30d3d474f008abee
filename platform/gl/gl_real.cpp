// The table filled from the system's libGL and libGLU (Mesa). A null quadric
// is one shared GLU quadric with smooth normals, drawn filled; the others are
// GLU's own.
#include <GL/gl.h>
#include <GL/glu.h>

#include "platform/gl/gl_table.h"

namespace platform::gl {

namespace {
// The lambda runs on the first call only, and each later call returns the same pointer. Nothing in
// the table deletes it, as DeleteQuadric skips a null handle, so it stays valid for later draws
// with a null quadric.
GLUquadric* quadric() {
  static GLUquadric* q = [] {
    GLUquadric* n = gluNewQuadric();
    gluQuadricNormals(n, GLU_SMOOTH);
    gluQuadricDrawStyle(n, GLU_FILL);
    return n;
  }();
  return q;
}
::GLUquadric* q_or_default(void* q) { return q ? static_cast<::GLUquadric*>(q) : quadric(); }
}  // namespace

// Each member of the table is set here; one added to the struct needs a line here too, or it keeps
// whatever the caller's table held. Plain GL functions are assigned directly, which compiles
// because the table's own type names stand for the same basic types as the system header's.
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
  // The table passes quadrics as void*, so gluSphere's own signature does not fit; a lambda
  // without captures converts to the plain function pointer and casts on the way.
  t.Sphere = [](void* q, GLdouble r, GLint sl, GLint st) { ::gluSphere(q_or_default(q), r, sl, st); };
  t.Cylinder = [](void* q, GLdouble b, GLdouble tp, GLdouble h, GLint sl, GLint st) {
    ::gluCylinder(q_or_default(q), b, tp, h, sl, st);
  };
  t.Disk = [](void* q, GLdouble i, GLdouble o, GLint sl, GLint lo) { ::gluDisk(q_or_default(q), i, o, sl, lo); };
  t.MultMatrixf = ::glMultMatrixf;
  t.EnableClientState = ::glEnableClientState;
  t.DisableClientState = ::glDisableClientState;
  t.VertexPointer = ::glVertexPointer;
  t.NormalPointer = ::glNormalPointer;
  t.DrawArrays = ::glDrawArrays;
  t.DrawElements = ::glDrawElements;
  // The return type is spelled out because a deduced GLUquadric* would not convert to the table's
  // pointer type.
  t.NewQuadric = []() -> void* { return ::gluNewQuadric(); };
  // A null handle stands for the shared quadric, which must outlive the callers' own ones, so
  // deleting null does nothing.
  t.DeleteQuadric = [](void* q) {
    if (q) ::gluDeleteQuadric(static_cast<::GLUquadric*>(q));
  };
  // The default quadric is shared: its state stays as made.
  t.QuadricNormals = [](void* q, GLenum v) {
    if (q) ::gluQuadricNormals(static_cast<::GLUquadric*>(q), v);
  };
  t.QuadricDrawStyle = [](void* q, GLenum v) {
    if (q) ::gluQuadricDrawStyle(static_cast<::GLUquadric*>(q), v);
  };
  t.QuadricOrientation = [](void* q, GLenum v) {
    if (q) ::gluQuadricOrientation(static_cast<::GLUquadric*>(q), v);
  };
  // The addresses come from linking, not from a lookup at run time, so this function has no
  // failing path.
  return true;
}

}  // namespace platform::gl
