/*
 * Opens the book named by "BookFile" and, through session.book_absence_said, keeps a missing one
 * from being reported before every search.
 */
#include "shell/book_setup.h"

#include "common/options.h"
#include "common/output.h"
#include "knowledge/book.h"
#include "shell/session.h"

namespace {

void say_missing() {
  uci_send("info string Book %s not found", option_text(option_id::book_file));
  session.book_absence_said = true;
}

}  // namespace

void book_load() {
  session.book_absence_said = false;
  // A failure is not reported here; with the flag cleared, book_check_before_search tries again
  // and reports it if "OwnBook" is on.
  book_open(option_text(option_id::book_file));
}

void book_load_reporting() {
  session.book_absence_said = false;
  if (book_open(option_text(option_id::book_file))) {
    uci_send("info string Book %s loaded", option_text(option_id::book_file));
  } else {
    say_missing();
  }
}

void book_check_before_search() {
  if (!option_bool(option_id::own_book) || book_is_open() || session.book_absence_said) return;
  if (!book_open(option_text(option_id::book_file))) say_missing();
}
