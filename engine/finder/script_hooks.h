// The smart-search script's hooks: the two decisions of the lyric search that users
// may edit (cleaning title and artist, choosing among the candidates), the choice of
// online services and the menu's help commands. Each hook loads the script first if
// it is not loaded yet (the binding in finder_state.h) and does nothing without it.
#pragma once

#include <string>

#include "engine/lyric/lrc_document.h"

// 1 when the script is loaded (loading it now if it was not: the file is read once,
// and each call retries while it can't be), else 0. Sets the application variables,
// then runs procName with an empty argument when one is given.
int EnsureScript(const char* procName = nullptr);

// Lets "before_search" see the song; when it answers exactly "1" the finder's artist
// and title become the script's g_artistname and g_titlename (cut at the fields'
// widths on a character boundary). Returns whether they were replaced.
bool BeforeSearchHook(const char* path, const char* artist, const char* title);

// Offers the candidates to "matchtest" in list order: an answer of 1 or more passes
// on, 0 or -k chooses candidate k. Returns the chosen candidate's number, or -1 when
// none was chosen, the choice is out of range or no script is loaded.
int MatchTest(const char* path, const char* artist, const char* title,
              const CandidateList& candidates);

// "select_online"'s answer, whose first two characters switch the query-string and
// the XML service on; "" while the script is not loaded, "100" without an interpreter.
std::string SelectOnline();

// Runs a procedure for a menu command (such as "help_process" with "help").
void RunScriptCommand(const char* procName, const char* argument);
