# The fuzz targets, one a parser; shared by the fuzz tree that builds them and the test tree
# that runs them.
set(RURU_FUZZ_TARGETS address config config_xml redaction mask links numbers sip_message sdp edge_list platform_reply commands vcard cpim file_description conference_info icalendar command_frame update digest sdp_answer rtp_payload sip_bodies platform_json text_readers local_files media_files encrypted_file crash_dump crash_scrub crash_envelope)
# The targets the test run fuzzes briefly: all of them. A target with an open finding leaves
# this list until the finding is fixed (see README.md).
set(RURU_FUZZ_SHORT_RUN address config config_xml redaction mask links numbers sip_message sdp edge_list platform_reply commands vcard cpim file_description conference_info icalendar command_frame update digest sdp_answer rtp_payload sip_bodies platform_json text_readers local_files media_files encrypted_file crash_dump crash_scrub crash_envelope)
