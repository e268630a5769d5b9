"""How tests/packaging/readme.py reads a README: which blocks it finds,
which it runs and how, so that a block another section adds is run (or
refused with a reason) without a change to the test."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import readme  # noqa: E402

SAMPLE = """# Title

Intro text.

## First part

Build it:

    g++ -std=c++20 exampl.cpp -o exampl && ./exampl

```cpp
int main() { return 0; }
```

- a list item
  whose second line is indented
  by two spaces only

<!-- not run: it needs a machine of its own -->
    ssh far.away

```text
what a program prints
```

## Second part

```fortran
      PROGRAM P
      END
```

    gfortran prog.f -o prog

```cpp
int main() { return 1; }
```

```js
console.log(1)
```
"""


class Extraction(unittest.TestCase):
    def setUp(self):
        fd, self.path = tempfile.mkstemp(suffix=".md")
        with os.fdopen(fd, "w") as f:
            f.write(SAMPLE)
        self.blocks = readme.parse(self.path)

    def tearDown(self):
        os.unlink(self.path)

    def test_blocks_their_kinds_sections_and_reasons(self):
        # Indented and fenced blocks in order; the list's two-space lines
        # are text, the hidden comment marks the block after it.
        found = [(b.section, b.kind, b.skip) for b in self.blocks]
        self.assertEqual(found, [
            ("First part", "shell", None),
            ("First part", "cpp", None),
            ("First part", "shell", "it needs a machine of its own"),
            ("First part", "text", None),
            ("Second part", "fortran", None),
            ("Second part", "shell", None),
            ("Second part", "cpp", None),
            ("Second part", "other:js", None),
        ])
        self.assertEqual(self.blocks[0].text, "g++ -std=c++20 exampl.cpp -o exampl && ./exampl\n")
        self.assertEqual(self.blocks[0].line, 9)

    def test_a_named_source_is_written_from_the_block_above_and_others_built_by_the_first_command(self):
        first = readme.sections(self.blocks)["First part"]
        script, notes = readme.script_for(first, self.blocks, "/root", False)
        # exampl.cpp is named before any C++ block of its section: the
        # README's first C++ block is written under that name.
        self.assertIn("cat > exampl.cpp <<'README_BLOCK_END'\nint main() { return 0; }\n", script)
        self.assertEqual(len(notes), 2)
        self.assertIn("it needs a machine of its own", notes[0])
        self.assertIn("text block", notes[1])
        self.assertNotIn("ssh", script)

        second = readme.sections(self.blocks)["Second part"][:-1]
        script, _ = readme.script_for(second, self.blocks, "/root", False)
        self.assertIn("cat > prog.f <<'README_BLOCK_END'\n      PROGRAM P\n", script)
        # The C++ block no command names is built by the first g++ line.
        line = self.blocks[6].line
        self.assertIn(f"g++ -std=c++20 block{line}.cpp -o exampl && ./exampl\n", script)

    def test_a_block_of_an_unknown_language_is_refused_with_the_way_out(self):
        second = readme.sections(self.blocks)["Second part"]
        with self.assertRaises(SystemExit) as e:
            readme.script_for(second, self.blocks, "/root", False)
        self.assertIn("not run", str(e.exception.code))

    def test_system_prefixes_move_into_the_sections_own_root(self):
        cases = [
            ("cmake --install b --prefix /opt/libPlt", "cmake --install b --prefix /R/opt/libPlt"),
            ("export PKG_CONFIG_PATH=/usr/local/lib/pkgconfig", "export PKG_CONFIG_PATH=/R/usr/local/lib/pkgconfig"),
            ("ls $HOME/opt build/usr/local ~/usr/local", "ls $HOME/opt build/usr/local ~/usr/local"),
            ("cp /usr/lib/x /optional", "cp /usr/lib/x /optional"),
        ]
        for given, want in cases:
            self.assertEqual(readme.rewrite(given, "/R"), want, given)

    def test_an_option_given_to_the_suites_tree_is_compared_as_cmake_reads_it(self):
        cases = [("ON", "TRUE", True), ("OFF", "0", True), ("ON", "OFF", False),
                 ("Release", "RelWithDebInfo", False), ("Release", "Release", True)]
        for given, have, same in cases:
            self.assertEqual(readme.same_value(given, have), same, (given, have))


if __name__ == "__main__":
    unittest.main()
