#!/usr/bin/env bash
# Fails, naming file and line, when product or tool code (everything but tests/ and the
# framework patches) goes around the boundary. The boundary is the folder boundary/: the
# checked file reader, the checked writer, the reader of outside XML and the network fetch.
# Outside it, nothing reads or writes a file or reaches the network but through it; and no
# code outside tests/ parses XML with the framework's parser (which expands entities and
# recurses) or stops or waits for a thread with a time limit (a thread stopped by force
# takes the host with it). Comments are not read. The few places allowed are listed below,
# each with its reason; an entry that no longer matches anything fails the check too, so
# that the list only shrinks.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ROOT"

python3 - <<'PY'
import re, subprocess, sys

RULES = {
    "xml-parse": ("parses with the framework's XML parser; read outside XML with boundary/SafeXml", [
        r"\bgetXmlValue\b", r"\bXmlDocument\b", r"\bparseXML(IfTagMatches)?\b",
        r"\bgetXmlFromBinary\b", r"\bfromXml\s*\(", r"\bPropertiesFile\b(?!::Options)"]),
    "thread-limit": ("stops or waits for a thread with a time limit; pass -1, or keep the class off the path", [
        r"\bstopThread\s*\((?!\s*-1\s*\))", r"\bwaitForThreadToExit\s*\((?!\s*-1\s*\))",
        # Framework classes that stop their own threads with a limit.
        r"\b(ThreadPool|TimeSliceThread|ThreadWithProgressWindow|InterprocessConnection(Server)?|"
        r"NetworkServiceDiscovery|ChildProcessCoordinator|ChildProcessWorker|OSCReceiver|NamedPipe)\b"]),
    "file-read": ("reads a file around boundary/CheckedFileReader", [
        r"\bFileInputStream\b", r"\bcreateInputStream\b", r"\bloadFileAs(String|Data)\b",
        r"\breadLines\s*\(", r"\b(std::)?(basic_)?w?ifstream\b", r"\bfopen\s*\(", r"\bMemoryMappedFile\b"]),
    "network": ("reaches the network around boundary/CancellableFetch", [
        r"\bcurl_\w+\s*\(", r"\b(StreamingSocket|DatagramSocket|WebInputStream)\b", r"\bdownloadToFile\b",
        r"\breadEntire(Text|Binary)Stream\b", r"\bsocket\s*\(", r"\bgetaddrinfo\b"]),
    "file-write": ("writes a file around boundary/CheckedFileWriter", [
        r"\breplaceWith(Data|Text)\b", r"\bFileOutputStream\b", r"\bcreateOutputStream\b",
        r"\b(std::)?(basic_)?w?o?fstream\b", r"\bf(re)?open\s*\((?![^;]*,\s*\"rb?\"\s*[,)])",
        # File::create, named by its object: a name holding "file", or a chain after one.
        r"\w*[Ff]ile\w*\s*(\.|->)create\s*\(\s*\)|^\s*\.create\s*\(\s*\)",
        # ... or a call that gives the file: folder.getChildFile("x").create().
        r"\)\s*(\.|->)create\s*\(\s*\)",
        r"\bappend(Text|Data)\s*\(", r"\bcopyFileTo\b",
        r"\bwriteTo\s*\(\s*\w*[Ff]ile\b", r"\bwriteToFile\b", r"\boverwriteTargetFileWithTemporary\b",
        r"\bcreat\s*\("]),
}

# Rules read over whole statements rather than lines: an open() whose flags wrap to the
# next line. Each is matched on the comment-free text up to the next ";".
STATEMENT_RULES = {
    "file-read": [r"\bopen(at)?\s*\([^;]*\bO_RDONLY\b"],
    "file-write": [r"\bopen(at)?\s*\([^;]*\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b"],
}

# The boundary itself: the one reader, the one writer and the fetch.
BOUNDARY = "boundary/"
BOUNDARY_RULES = {"file-read", "file-write", "network"}

# path, rule, reason.
ALLOWED = [
    ("bench/peers/PeerBench.cpp", "xml-parse",
     "run by hand beside other synthesizers: reads the Init preset of the source tree and the "
     "plug-in descriptions it wrote itself"),
    ("bench/peers/PeerBench.cpp", "file-read", "reads its own memory figures in /proc/self/status"),
    ("bench/peers/PeerBench.cpp", "file-write", "writes only into a temporary folder of its own"),
    ("bench/RenderBench.cpp", "file-write",
     "writes the MIDI file it times into a temporary file, and clears its own memory high-water mark "
     "in /proc/self/clear_refs"),
    ("bench/PresetMenuBench.cpp", "file-write", "fills a temporary folder with empty presets to list"),
    ("tools/pack_pictures/pack_pictures.cpp", "file-read",
     "build-time generator without the framework: reads the pictures of the source tree"),
    ("tools/pack_pictures/pack_pictures.cpp", "file-write",
     "build-time generator without the framework: writes the pack compiled into the product"),
]

def without_comments(text):
    """The text with comments blanked (line ends kept), strings and characters as they are."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)

compiled = {rule: [re.compile(p) for p in patterns] for rule, (_, patterns) in RULES.items()}
statements = {rule: [re.compile(p) for p in patterns] for rule, patterns in STATEMENT_RULES.items()}
allowed = {(path, rule) for path, rule, _ in ALLOWED}
used, failures = set(), 0

def found(path, number, rule, text):
    """Counts a place unless the boundary or an entry allows it."""
    global failures
    if path.startswith(BOUNDARY) and rule in BOUNDARY_RULES:
        return
    if (path, rule) in allowed:
        used.add((path, rule))
        return
    failures += 1
    print(f"{path}:{number}: {rule}: {RULES[rule][0]}:\n    {text.strip()}")

files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "--",
                        "*.cpp", "*.h", "*.c", "*.cc", "*.hpp", ":!tests/"],
                       check=True, capture_output=True, text=True).stdout.split("\n")
for path in filter(None, files):
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except FileNotFoundError:
        continue
    code = without_comments(text)
    for number, line in enumerate(code.split("\n"), 1):
        for rule, patterns in compiled.items():
            if any(p.search(line) for p in patterns):
                found(path, number, rule, line)
    for rule, patterns in statements.items():
        for pattern in patterns:
            for match in pattern.finditer(code):
                found(path, code.count("\n", 0, match.start()) + 1, rule, " ".join(match.group().split()))

unused = [(path, rule, reason) for path, rule, reason in ALLOWED if (path, rule) not in used]
for path, rule, reason in unused:
    print(f"boundary check: {path} is allowed {rule} ({reason}) but no longer needs it: drop the entry")
failures += len(unused)
if failures:
    print(f"boundary check: {failures} place(s) above go around the boundary or allow what is not there",
          file=sys.stderr)
    sys.exit(1)
print("boundary check: nothing outside boundary/ reads or writes a file or the network, parses XML "
      "with the framework's parser or stops a thread with a time limit")
PY
