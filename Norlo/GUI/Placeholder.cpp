// The windows and panels are built up in this folder.
