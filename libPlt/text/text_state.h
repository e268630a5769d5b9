// The text state of one plot: the escape character that starts \u, \d,
// \b, \gx, \fr, \fi, \fs, \fn, \(nnnn) and a doubled escape character; 0
// when text is read as it is written (the state a program starts with).
#pragma once

struct TextState {
  char escape = 0;
};
