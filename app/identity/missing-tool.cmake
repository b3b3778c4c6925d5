# Stands in for a test whose tool was not found at configure time.
message(FATAL_ERROR "${TOOL}: the tool it needs was not found; install it (see deps/debian.txt) "
                    "and configure again")
