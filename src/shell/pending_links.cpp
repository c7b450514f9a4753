// Temporary until the subsystem lands: minimal link placeholders, deleted as each lands.
#include "shell/pending_links.h"
