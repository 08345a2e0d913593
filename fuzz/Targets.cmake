# The fuzz targets, one a parser; shared by the fuzz tree that builds them and the test tree
# that runs them.
set(RURU_FUZZ_TARGETS address config config_xml redaction mask links numbers)
# The targets the test run fuzzes briefly. config, redaction and numbers still have open
# findings (see README.md) and run only through scripts/fuzz until those are fixed.
set(RURU_FUZZ_SHORT_RUN address config_xml mask links)
