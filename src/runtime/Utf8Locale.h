#pragma once
// Our text is UTF-8 throughout, and so must be the character locale the
// process runs in. A service or a cron job often starts with none set (the
// "C" locale, ASCII); the GUI toolkit then switches to a UTF-8 one itself, but
// says so in four lines on standard error at every start, before any refusal
// of ours could be the one line it should be.

namespace runtime {

// Sets the environment's character locale (LC_CTYPE, and LC_ALL when it is
// set) to the UTF-8 form of the one in effect, or C.UTF-8 where that form is
// not installed, when the one in effect is not UTF-8. Call first in main,
// before the toolkit reads the environment. Returns nothing.
void UseUtf8CharacterLocale();

}  // namespace runtime
