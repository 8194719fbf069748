#pragma once
// The pixmaps the Fusion style loads by file name, read ahead without probing.
//
// The style draws every group box frame from a PNG of Qt's own resources, loaded by file name
// through QPixmap. Its image reader, even when told the format, first asks every image-format
// plugin whether it reads the file, so the first group box painted loads the gif, ico and jpeg
// plugins (and libjpeg) for nothing. Read here as PNG with that probing off, the pixmap is put
// in the pixmap cache under the key QPixmap's load looks up (the file's path, time and size);
// the style's own load then finds it there. Should a Qt version key its cache otherwise, the
// style reads the file as before (tests/app checks that the start loads no image plugin).

// Call once the application object exists, before the first window is painted.
void PreloadStylePixmaps();
