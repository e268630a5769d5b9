// The public clip calls: the clip window set, cleared and read back, in
// user or absolute coordinates.  Setting it records the two corners, so a
// replay clips as the plot did.
#include <cmath>
#include <string>
#include <string_view>

#include "core/road.h"
#include "store/store.h"
#include "core/core.h"
#include "console/console.h"

namespace {

// A NaN corner would leave the window undefined; infinite ones are fine,
// SET_CLIP holds them to the page.
bool clip_corners_valid(std::string_view routine, float xmin, float xmax, float ymin, float ymax) {
  if (!std::isnan(xmin) && !std::isnan(xmax) && !std::isnan(ymin) && !std::isnan(ymax)) return true;
  std::string rec(routine);
  rec += ": clip window not a number, not changed:";
  free_real(rec, xmin);
  free_real(rec, xmax);
  free_real(rec, ymin);
  free_real(rec, ymax);
  console_free(rec);
  return false;
}

void set_and_record_clip(float xmin, float xmax, float ymin, float ymax) {
  SET_CLIP(xmin, ymin, xmax, ymax);
  PUTPRIM(PrimClipMin, 0, xmin, ymin);
  PUTPRIM(PrimClipMax, 0, xmax, ymax);
}

}  // namespace

void NEWCLIP(const float& xmin, const float& xmax, const float& ymin, const float& ymax) {
  const CallThatCanFail call;
  const float ax0 = x_usr2abs(xmin), ax1 = x_usr2abs(xmax);
  const float ay0 = y_usr2abs(ymin), ay1 = y_usr2abs(ymax);
  if (!clip_corners_valid("NEWCLIP", ax0, ax1, ay0, ay1)) return;
  set_and_record_clip(ax0, ax1, ay0, ay1);
}

void NEWCLIPABS(const float& xmin, const float& xmax, const float& ymin, const float& ymax) {
  const CallThatCanFail call;
  if (!clip_corners_valid("NEWCLIPABS", xmin, xmax, ymin, ymax)) return;
  set_and_record_clip(xmin, xmax, ymin, ymax);
}

void CLRCLIP() { set_and_record_clip(0.0f, plotr().xpage, 0.0f, plotr().ypage); }

void GETCLIP(float& xmin, float& xmax, float& ymin, float& ymax) {
  xmin = x_abs2usr(plotr().xclipmin);
  xmax = x_abs2usr(plotr().xclipmax);
  ymin = y_abs2usr(plotr().yclipmin);
  ymax = y_abs2usr(plotr().yclipmax);
}

void GETCLIPABS(float& xmin, float& xmax, float& ymin, float& ymax) {
  xmin = plotr().xclipmin;
  xmax = plotr().xclipmax;
  ymin = plotr().yclipmin;
  ymax = plotr().yclipmax;
}
