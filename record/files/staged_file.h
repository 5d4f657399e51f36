// A file that takes its name only when it is complete. It is written in the
// folder of the name it will have, but under no name at all (or, where the
// file system cannot do that, a hidden temporary one), and is renamed over
// the old file in one step at the end. Until then the old file is exactly as
// it was; a failure, or a process killed on the way, leaves no trace.
#ifndef LUMICOR_STAGED_FILE_H
#define LUMICOR_STAGED_FILE_H

enum { STAGED_PATH_MAX = 4096 };

typedef struct StagedFile {
    int fd;                          // the file's own descriptor, kept open
    int named;                       // 1: it has the temporary name below
    char path[STAGED_PATH_MAX];      // opens the file for writing
    char temporary[STAGED_PATH_MAX]; // its name while it is being given the final one
    char target[STAGED_PATH_MAX];
} StagedFile;

// 1 when the file could be made. 0 when not, and also when `target` exists
// as something a new file cannot replace (a folder, a file we may not write):
// the same cases in which creating it in place would have failed.
int StagedFileOpen(StagedFile *f, const char *target);

// Writes the data to disk and gives the file the target's name, replacing
// what was there. 1 on success; on failure the target is left as it was.
// Either way the StagedFile is finished.
int StagedFileCommit(StagedFile *f);

// Drops the file. Safe on a StagedFile that failed to open or is finished.
void StagedFileDiscard(StagedFile *f);

#endif
