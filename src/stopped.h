// What a run stopped by a signal leaves in the data file: its whole records
// and nothing else. The data file is written in pieces that end at 1 MiB
// offsets of the file, not at the ends of records (no record end falls on
// a page's: the lead byte puts them at 1 + 88·N), so a run stopped between
// two writes would leave the start of a record at the end of the file.
// Ctrl-C (SIGINT), a kill (SIGTERM), a closed terminal (SIGHUP) and
// SIGQUIT (Ctrl-\ on a terminal) first cut the data file back to its whole
// records, then end the process as the signal does, with its status.
// SIGKILL cannot be caught; after it the file may end inside a record
// (vzdump --check says so).
#pragma once

// Catches those signals for the rest of the process.
void catchstops();

// The data file being written, by its descriptor (-1: none any more): the
// file a stop cuts back.
void guarddata(int fd);
