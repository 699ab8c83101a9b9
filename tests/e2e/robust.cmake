# Hostile pages: dead page processes, dialog loops, navigation storms.
velmora_e2e(e2e_page_faults 73 test_page_faults.cpp)
