#pragma once

#include <QByteArray>
#include <QString>

// A small disk for the tests of what a full disk does: a 64 KiB tmpfs in a mount namespace of
// the test's own (unshare -rm), which needs no privileges where user namespaces are allowed.
// A test function that wants one begins with
//     const QString disk = SmallDisk::folder();
//     if (disk.isEmpty())
//         return SmallDisk::runTestOnIt();
// and goes on with the disk in a child process.
namespace SmallDisk {

// The folder that is the small disk in this process; empty in the test process as started.
QString folder();

// Runs the current test function (its current data row only) again in a child process where a
// new folder is the small disk, and takes the child's result for the test's: skipped where no such
// disk can be mounted, failed with the child's output when the child failed.
void runTestOnIt();

// Whole lines, six bytes short of a page of the disk: in a file, they leave room for a record
// to start in but not to end.
QByteArray linesShortOfAPage();

// Fills the disk of the folder with the file "filler" until not one byte more fits, except in
// the last, partly used page of each file already there. False when nothing would fit.
bool fill(const QString &folder);

} // namespace SmallDisk
