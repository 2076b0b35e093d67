#!/usr/bin/env python3
"""One build's tests in one summary: passed, failed, skipped with their reasons.

  scripts/test-summary.py NAME JUNIT_FILE SECONDS

JUNIT_FILE is what `ctest --output-junit` wrote; a skipped test's reason is the message it
printed: the line after GoogleTest's "Skipped", or a script's "skipped: ..." line.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def reason(output):
    lines = [line.strip() for line in (output or "").splitlines()]
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1]:
            return lines[i + 1]
        match = re.match(r"skipped: (.*)", line)
        if match:
            return match.group(1)
    return "no reason given"


def duration(seconds):
    minutes, seconds = divmod(int(seconds), 60)
    return f"{minutes} min {seconds:02d} s" if minutes else f"{seconds} s"


def main():
    name, junit, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    passed, failed, skipped = 0, [], {}
    for case in ElementTree.parse(junit).getroot().iter("testcase"):
        title = case.get("name", "?").split("  # GetParam()")[0]
        status = case.get("status")
        if status == "run":
            passed += 1
        elif status == "notrun" and case.find("skipped") is not None:
            skipped.setdefault(reason(case.findtext("system-out")), []).append(title)
        else:
            failed.append(title)
    count = sum(len(names) for names in skipped.values())
    print(f"{name}: {passed} passed, {len(failed)} failed, {count} skipped, "
          f"in {duration(seconds)}")
    for title in failed:
        print(f"  failed: {title}")
    for why, names in sorted(skipped.items()):
        shown = ", ".join(names[:3]) + (f" and {len(names) - 3} more" if len(names) > 3 else "")
        print(f"  skipped ({len(names)}): {why} [{shown}]")


if __name__ == "__main__":
    main()
