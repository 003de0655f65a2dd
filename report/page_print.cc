#include "report/page_print.h"

namespace sorune {

// Browsers print no backgrounds by default, so nothing may be told by a
// background alone: levels get a border style and a bordered pill, the fill
// bars keep their fill (print-color-adjust) in grey, free dots are hollow.
const std::string_view PRINT_CSS = R"CSS(
.print-clinic{display:none}
@media print{
@page{size:A4;margin:12mm 10mm}
body{background:#fff;min-height:0;color:#000;font-size:12px}
.wrap{max-width:none;padding:0}
header{background:none;color:#000;border:2px solid #000;border-radius:10px;box-shadow:none;padding:10px 14px}
header h1{font-size:20px;margin:0 0 6px}
.print-clinic{display:block;font-size:15px;font-weight:bold;margin:0 0 6px}
.chip{background:none;border:1px solid #555;color:#000}
.day-index,a.qa-link,a.index-link{display:none!important}
.card[hidden]{display:block!important}
.card,details.info,details.day{content-visibility:visible}
.banner,.count,.card,.fillbox,.worst,details.day,details.info,.nocard{box-shadow:none;break-inside:avoid}
.banner{background:none!important;border:1px solid #000;margin:10px 0;padding:10px 14px}
img.sorune{width:72px;height:72px;box-shadow:none}
img.sorune-fill{width:64px;height:64px}
.banner .big{font-size:20px}
.count{border:1px solid #000}
.count .n{color:#000!important}
.card{border:1px solid #555;border-left:6px solid #000;padding:8px 12px;margin:0 0 8px}
.card.warn{border-left-style:double}
.card.note{border-left-style:dotted}
.lv{background:none!important;color:#000;border:1px solid #000;font-weight:bold}
.card-head .date{background:none;border:1px solid #777;color:#000}
.card-body{color:#000;line-height:1.5}
h2,h2 .sub{color:#000;break-after:avoid}
.fillbox{border:1px solid #000;border-top-width:4px}
.fill-pct,.fill-detail,.fill-label,.worst{color:#000}
.worst{background:none;border:1px solid #000}
details.day,details.info{border:1px solid #999;border-radius:6px;margin:0 0 4px}
details.day>summary{padding:5px 10px}
.d-date,.d-pct,.d-empty,.lunch-sub,.lunch-note,.slot .time,.slot .cnt,.slot .free,.line{color:#000!important}
.d-bar{background:none;border:1px solid #000;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.d-fill{background:#888!important;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.dot.on{color:#000}
.dot.off{color:#fff;-webkit-text-stroke:1px #000}
.badge{background:none;border:1px solid #777;color:#000}
footer{color:#000}
}
)CSS";

}  // namespace sorune
