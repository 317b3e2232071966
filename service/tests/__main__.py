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


def test_of(case):
    """The test a result belongs to: failures of sub-tests are the test's own."""
    return getattr(case, "test_case", case).id()


failed = len({test_of(case) for case, _ in result.failures + result.errors} |
             {test_of(case) for case in result.unexpectedSuccesses})
skipped = len({test_of(case) for case, _ in result.skipped})
passed = max(0, result.testsRun - failed - skipped)
print(f"service: {passed} passed, {failed} failed, {skipped} skipped")
sys.exit(0 if failed == 0 else 1)
