"""A second engine reads veilmark's fragment back as exactly the text:
Firefox, asked through WebDriver BiDi."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from browser_cases import READ_PARAGRAPHS, ShowsExactlyTheText  # noqa: E402
from firefox import evaluate  # noqa: E402


class Firefox(ShowsExactlyTheText, unittest.TestCase):
    def read_back(self, page: str) -> str:
        return evaluate(page, READ_PARAGRAPHS)


if __name__ == "__main__":
    unittest.main()
