# The cache cleaner with the real engine profile and the real clean steps.
velmora_e2e(e2e_cleaner 73 test_cache_cleaner.cpp)
