// Start-up sequence and the UCI command loop.
#pragma once

int engine_main();
