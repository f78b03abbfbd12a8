#pragma once

// A child the program starts (a browser, a mail program, a tool, corvdb) receives standard
// input, output and error and no other descriptor of the program's. Qt opens its own
// close-on-exec; some libraries do not (libcurl's socket pairs), nor was a descriptor the
// program itself inherited.
namespace CloseOnExec {

// Marks every descriptor above standard error close-on-exec. Called right before a child is
// made, it covers what was opened without the mark until then; one that another thread opens
// in between is not covered.
void markAll();

} // namespace CloseOnExec
