#include "app/window.h"

#include <GL/glut.h>

void OpenWindow(int *argc, char **argv)
{
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(512, 512);
    glutCreateWindow("GLUT Camera");

    glClearColor(0, 0, 0, 1);
    // Camera rows are width * 3 bytes, whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}
