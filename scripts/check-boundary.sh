#!/usr/bin/env bash
# Fails, naming file and line, when product or tool code (everything but tests/ and the
# framework patches) goes around the boundary. The boundary is the folder boundary/: the
# checked file reader, the checked writer, the reader of outside XML and the network fetch.
# Outside it, nothing reads or writes a file or reaches the network but through it; and
# nowhere does code parse XML with the framework's parser (which expands entities and
# recurses) or stop or wait for a thread with a time limit (a thread stopped by force takes
# the host with it). Comments are not read. The few places allowed are listed below, each
# with its reason; one that no longer needs its entry is named, so that the list only
# shrinks.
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
        r"\breadLines\s*\(", r"\b(std::)?(basic_)?w?ifstream\b", r"\bfopen\s*\(", r"\bMemoryMappedFile\b",
        r"\bopen(at)?\s*\([^;]*\bO_RDONLY\b"]),
    "network": ("reaches the network around boundary/CancellableFetch", [
        r"\bcurl_\w+\s*\(", r"\b(StreamingSocket|DatagramSocket|WebInputStream)\b", r"\bdownloadToFile\b",
        r"\breadEntire(Text|Binary)Stream\b", r"\bsocket\s*\(", r"\bgetaddrinfo\b"]),
    "file-write": ("writes a file around boundary/CheckedFileWriter", [
        r"\breplaceWith(Data|Text)\b", r"\bFileOutputStream\b", r"\bcreateOutputStream\b",
        r"\b(std::)?(basic_)?w?o?fstream\b", r"\bf(re)?open\s*\((?![^;]*,\s*\"rb?\"\s*[,)])",
        # File::create, named by its object: a name holding "file", or a chain after one.
        r"\w*[Ff]ile\w*\s*(\.|->)create\s*\(\s*\)|^\s*\.create\s*\(\s*\)",
        r"\bappend(Text|Data)\s*\(", r"\bcopyFileTo\b",
        r"\bwriteTo\s*\(\s*\w*[Ff]ile\b", r"\bwriteToFile\b", r"\boverwriteTargetFileWithTemporary\b",
        r"\bcreat\s*\(", r"\bopen(at)?\s*\([^;]*\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b"]),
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
allowed = {(path, rule) for path, rule, _ in ALLOWED}
used, failures = set(), 0
files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard", "--",
                        "*.cpp", "*.h", "*.c", "*.cc", "*.hpp", ":!tests/"],
                       check=True, capture_output=True, text=True).stdout.split("\n")
for path in filter(None, files):
    try:
        text = open(path, encoding="utf-8", errors="replace").read()
    except FileNotFoundError:
        continue
    for number, line in enumerate(without_comments(text).split("\n"), 1):
        for rule, patterns in compiled.items():
            if any(p.search(line) for p in patterns):
                if path.startswith(BOUNDARY) and rule in BOUNDARY_RULES:
                    continue
                if (path, rule) in allowed:
                    used.add((path, rule))
                    continue
                failures += 1
                print(f"{path}:{number}: {rule}: {RULES[rule][0]}:\n    {line.strip()}")

for path, rule, reason in ALLOWED:
    if (path, rule) not in used:
        print(f"boundary check: {path} is allowed {rule} ({reason}) but no longer needs it: drop the entry")
if failures:
    print(f"boundary check: {failures} place(s) above go around the boundary", file=sys.stderr)
    sys.exit(1)
print("boundary check: nothing outside boundary/ reads or writes a file or the network, parses XML "
      "with the framework's parser or stops a thread with a time limit")
PY
