// The opening book as the user meets it: opened from "BookFile", and said to be missing.
#pragma once

// Opens "BookFile" silently (the preparation of the engine).
void book_load();
// Opens "BookFile" and says "Book NAME loaded" or "Book NAME not found".
void book_load_reporting();
// Before a search with "OwnBook" on: a book never opened ("OwnBook" switched on after the
// preparation) is opened now, and a missing one is said once.
void book_check_before_search();
