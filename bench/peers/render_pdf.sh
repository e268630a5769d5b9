#!/usr/bin/env bash
# The PDF of a dense line, made by libPlt or matplotlib (peer_python.py),
# then rendered by pdftoppm at 100 dots per inch, as a viewer would show
# it: the render is what is timed (whole process, whole_process.py).
#   render_pdf.sh libplt|matplotlib N
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
python=${PEERS_PYTHON:-/usr/bin/python3}
"$python" "$here/peer_python.py" "$1" line "$2" out.pdf
exec "$python" "$here/whole_process.py" pdftoppm -r 100 -png out.pdf rendered
