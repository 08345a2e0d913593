# The fuzz targets, one a parser; shared by the fuzz tree that builds them and the test tree
# that runs them.
set(RURU_FUZZ_TARGETS address config config_xml redaction mask links numbers)
