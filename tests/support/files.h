#pragma once
// Plain file reading and folder making for fixtures, and the files kept from
// real browser runs under tests/data (chromium/, firefox/, webkit/).

#include <sys/types.h>

#include <string>

namespace quillet::test_support {

// Makes the folder and its parents.
void makeFolders(const std::string &path);
// The whole file; empty when it cannot be read.
std::string readFile(const std::string &path);

// Gives `path`, and everything below it when it is a folder, to the user
// nobody, as the home of another user is (links themselves, never their
// targets). Needs root; throws when it fails.
void giveToNobody(const std::string &path);
// The user id of nobody; throws when there is none.
uid_t nobodyUid();

// The path of a kept file, e.g. "firefox/cache2/<name>".
std::string fixturePath(const std::string &relative);
// The bytes of a kept file; throws when it is missing.
std::string readFixture(const std::string &relative);

} // namespace quillet::test_support
