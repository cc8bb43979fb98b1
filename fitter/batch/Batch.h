// The Start run without a window, for scripts and for fitting many files:
//   quelfit --batch [--pattern line|hole|auto] [--hole] [--fix a|b|c|d]... [--a TEXT] [--b TEXT]
//           [--c TEXT] [--d TEXT] [--skip 1|2|3|4]... [--skip-n TEXT] [--repeat K] [--json]
//           [--time-limit SECONDS] [--quiet] [--out DIR] [--summary FILE] [--jobs N]
//           [--x COLUMN] [--y COLUMN]... [--decimal-comma] FILE|FOLDER...
// Every box starts at its text at program start except what the options set;
// between repeats the boxes keep what the previous run left, as in the window.
// One FILE without --out writes TESTout.TXT and TESTout.tmp in the current
// folder, as the window does; several files (or a folder's *.txt, *.csv and *.tsv files) are
// each fitted as if the program had just started, writing <name>.echo and
// <name>.curve into DIR or beside each input. A table (.csv, .tsv, or any
// file with --x, --y or --decimal-comma) is fitted series by series, writing
// no file.
#pragma once

#include <ostream>

#include "Figure.h"

// True when the command line asks for batch mode.
bool IsBatchInvocation(int argc, const char* const* argv);

// Runs Start as asked. Plain output: the report lines on `out`, texts written
// into Edit15 or Edit20, message-box texts and explanations on `err`. With
// --json, one object per run and line on `out`. Returns 0 when every run
// reached its end, 1 when a run was stopped by a message or by Stop (a time
// limit, Ctrl-C), 2 on a usage error. --figure draws with `figureRenderer`,
// which only a program with the window toolkit has; without it each figure is
// refused with one line on `err`.
int RunFitterBatch(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   TFigureRenderer* figureRenderer = nullptr);

// Whether the command line asks for figures (--figure), which need the
// window toolkit's program.
bool AsksForFigures(int argc, const char* const* argv);
