# The four data files the demo reads from its working directory, in the one
# list every build reads: the desktop's install, the browser's site (and the
# page's fetch list, generated from it), the Windows zip and installer.
# app/demo.h names each for the code.
set(SAND_DATA_FILES 05sand06.bmp 05font06.bmp 05font06.ini 05reer06.ogg)
