// The table of OpenGL 1.x and GLU entry points that the programs call: one
// function pointer each. The Qt backend fills it from the system's libGL and
// libGLU; the tests fill it with a recorder. This header names no GL header,
// so that the real loader can include the system's beside it.
#pragma once

namespace platform::gl {

using GLenum = unsigned int;
using GLbitfield = unsigned int;
using GLuint = unsigned int;
using GLint = int;
using GLsizei = int;
using GLfloat = float;
using GLdouble = double;
using GLclampf = float;
using GLboolean = unsigned char;

struct table {
  void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
  void (*ClearColor)(GLclampf, GLclampf, GLclampf, GLclampf);
  void (*Clear)(GLbitfield);
  void (*MatrixMode)(GLenum);
  void (*LoadIdentity)();
  void (*Ortho)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void (*Frustum)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void (*Enable)(GLenum);
  void (*Disable)(GLenum);
  void (*ShadeModel)(GLenum);
  void (*PolygonMode)(GLenum, GLenum);
  void (*PolygonOffset)(GLfloat, GLfloat);
  void (*BlendFunc)(GLenum, GLenum);
  void (*ColorMaterial)(GLenum, GLenum);
  void (*Lightfv)(GLenum, GLenum, const GLfloat*);
  void (*LightModelfv)(GLenum, const GLfloat*);
  void (*Materialfv)(GLenum, GLenum, const GLfloat*);
  void (*Materialf)(GLenum, GLenum, GLfloat);
  void (*Color3f)(GLfloat, GLfloat, GLfloat);
  void (*Color4f)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*Normal3f)(GLfloat, GLfloat, GLfloat);
  void (*Vertex2f)(GLfloat, GLfloat);
  void (*Vertex3f)(GLfloat, GLfloat, GLfloat);
  void (*Begin)(GLenum);
  void (*End)();
  GLuint (*GenLists)(GLsizei);
  void (*NewList)(GLuint, GLenum);
  void (*EndList)();
  void (*CallList)(GLuint);
  void (*DeleteLists)(GLuint, GLsizei);
  void (*PushMatrix)();
  void (*PopMatrix)();
  void (*Rotatef)(GLfloat, GLfloat, GLfloat, GLfloat);
  void (*Translatef)(GLfloat, GLfloat, GLfloat);
  void (*Scalef)(GLfloat, GLfloat, GLfloat);
  void (*LineWidth)(GLfloat);
  void (*ReadBuffer)(GLenum);
  void (*DrawBuffer)(GLenum);
  void (*Finish)();
  // GLU: a perspective, a viewpoint, and the quadrics. A quadric is the
  // handle NewQuadric returns; a null one is the shared default quadric
  // (smooth normals, filled, normals outwards).
  void (*Perspective)(GLdouble, GLdouble, GLdouble, GLdouble);
  void (*LookAt)(GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble, GLdouble);
  void (*Sphere)(void* quadric, GLdouble radius, GLint slices, GLint stacks);
  void (*Cylinder)(void* quadric, GLdouble base, GLdouble top, GLdouble height, GLint slices, GLint stacks);
  void (*Disk)(void* quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops);
  void* (*NewQuadric)();
  void (*DeleteQuadric)(void* quadric);
  void (*QuadricNormals)(void* quadric, GLenum normals);
  void (*QuadricDrawStyle)(void* quadric, GLenum style);
  void (*QuadricOrientation)(void* quadric, GLenum orientation);
  void (*MultMatrixf)(const GLfloat* m);  // 16 values, column by column
  // Vertex arrays (GL 1.1): positions and normals from the program's memory,
  // drawn in one call.
  void (*EnableClientState)(GLenum);
  void (*DisableClientState)(GLenum);
  void (*VertexPointer)(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void (*NormalPointer)(GLenum type, GLsizei stride, const void* pointer);
  void (*DrawArrays)(GLenum mode, GLint first, GLsizei count);
  void (*DrawElements)(GLenum mode, GLsizei count, GLenum type, const void* indices);
};

// The table in use (the recorder's until the backend fills the real one).
table& current();
// The system's libGL and libGLU (false when there is none).
bool fill_real(table& t);
// Installs the system's GL as the table in use (false when it is not there; the recorder stays).
bool install_real();

}  // namespace platform::gl
