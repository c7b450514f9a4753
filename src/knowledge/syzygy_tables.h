// The table side of the Syzygy tablebases, one implementation per build: the registry around the
// probing library, or none where the build has no probing library. syzygy_init and
// syzygy_table_probe (declared with the rest in knowledge/syzygy.h) come from here too.
#pragma once

// Forgets every registered table.
void syzygy_tables_clear();
