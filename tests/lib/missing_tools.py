"""What a test does when a tool it runs is not installed. Under KR_TESTS=ON
(CMake then gives every test KR_TOOLS_REQUIRED=1) and in CI (CI=true), which
install every tool, it fails; elsewhere it is a skip, CTest's
SKIP_RETURN_CODE 77."""

import os

SKIP = 77


def tools_required() -> bool:
    return os.environ.get("KR_TOOLS_REQUIRED") == "1" or os.environ.get("CI") == "true"


def missing_tool_status() -> int:
    """The exit status of a test whose tool is missing."""
    return 1 if tools_required() else SKIP
