"""Runs every service test: python3 -m service.tests [unittest arguments]. The
closing line counts what passed, failed and was skipped."""

import os
import sys
import unittest

here = os.path.dirname(os.path.abspath(__file__))
loader = unittest.TestLoader()
names = sys.argv[1:]
suite = (loader.loadTestsFromNames(names) if names else
         loader.discover(here, top_level_dir=os.path.dirname(os.path.dirname(here))))
result = unittest.TextTestRunner(verbosity=1).run(suite)
failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
skipped = len(result.skipped)
passed = result.testsRun - failed - skipped
print(f"service: {passed} passed, {failed} failed, {skipped} skipped")
sys.exit(0 if failed == 0 else 1)
