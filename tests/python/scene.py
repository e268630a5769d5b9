"""scene.cpp's calls through the Python module: the same two-page colour
plot, written into plot.ps in the current directory."""
import array
import struct

import libplt as plt


def f32(v):
    """v rounded to single precision.  A sum of two singles rounded so is the
    single-precision sum that scene.cpp computes."""
    return struct.unpack("f", struct.pack("f", v))[0]


plt.PLINITIALIZE()
plt.PLOPEN(0.0, 0, 4)

plt.POLYLINEABS([0.5, 10.5, 10.5, 0.5, 0.5], (0.5, 0.5, 8.0, 8.0, 0.5), 5, 0)
plt.NEWPEN(3)
plt.NEWPAT(255)
plt.NEWFACTOR(0.5)
plt.PLOT(2.0, 2.0, 3)
plt.PLOT(8, 6, 2)  # integers are real numbers too
plt.NEWPAT(-1)
plt.NEWPEN(1)
px, py = (1.0, 3.0, 3.0, 1.0), [1.0, 1.0, 2.5, 2.5]
plt.NEWCOLORNAME("Orange")
plt.POLYLINE(px, py, 4, 1)
plt.NEWCOLORRGB(30, 144, 255)
plt.NEWFACTORS(2.0, 1.5)
plt.POLYLINE(px, py, 4, 0)
plt.NEWFACTOR(1.0)

plt.COLORSPECTRUMHUES(8, "BCGYR")
plt.NEWCOLOR(-3)
plt.NEWCLIP(6.0, 7.5, 1.0, 2.0)
plt.PLGRIDABS(6.0, 1.0, 1003, [1.0, 0.5, 0.25], 4, [0.4], 0x0F0F)
plt.CLRCLIP()

plt.NEWCOLOR(1)
plt.PLCHAR(1.0, 7.0, 0.25, "Kestrel ", 0.0, -1)
plt.PLSLAN(999.0, 999.0, 0.25, "slanted", 0.0, 7)
plt.PLMATH(1.0, 6.4, 0.25, "abc", 15.0, 3)
x, y = plt.GETLASTXY()
plt.PLSYMB(f32(x + f32(0.3)), y, 0.2, 5, 0.0, 0)
plt.PLNUMB(f32(x + f32(0.6)), y, 0.2, 3.14159, 0.0, 3)
xorg, yorg, xfac, yfac = plt.GETUSERTRANS()
plt.NEWUSERTRANS(f32(xorg + 4.0), f32(yorg + 3.0), xfac, yfac)
plt.CURVE([0.0, 1.0, 2.0, 3.0, 4.0], [0.0, 1.0, 0.0, -1.0, 0.0], 5, -0.1)
plt.PLEND()

n = 30
t = array.array("f", [0.25 * i for i in range(n)] + [0.0, 0.0])  # filled in place, no copy
v = [0.125 * ((i * i) % 11 - 5) for i in range(n)] + [0, 0]      # written back into the list
plt.NEWUSERTRANS(1.5, 1.0, 1.0, 1.0)
plt.SCALE(t, 8.0, n, 1)
plt.SCALE(v, 6.0, n, 1)
plt.AXIS(0.0, 0.0, "TIME", -4, 8.0, 0.0, t[n], t[n + 1])
plt.AXIS2(0.0, 0.0, "AMPLITUDE", 9, 1.0, 6.0, 0.5, 90.0, v[n], v[n + 1])
plt.NEWCOLORNAME("green")
plt.LINE(t, v, n, 1, 3, 2)
plt.NEWCOLOR(1)
plt.SYMBOL(1.0, 6.3, 0.21, "STEPPED DATA", 0.0, 12)
plt.NUMBER(999.0, 999.0, 0.21, v[n + 1], 0.0, 4)
plt.PLCLOSE()
