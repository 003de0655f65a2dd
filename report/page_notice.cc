/*
 * Puts a warning box at the top of a finished page by inserting markup into its text. The overload
 * with an optional link turns it into a list of none or one and leaves the work to the other. The
 * box carries its look in inline styles.
 */
#include "report/page_notice.h"

#include "common/safe_text.h"
#include "report/page_helpers.h"

namespace sorune {

std::string with_notice(std::string_view html, std::string_view title, std::string_view text,
                        const std::optional<NoticeLink>& link) {
  return with_notice(html, title, text, link ? std::vector<NoticeLink>{*link} : std::vector<NoticeLink>{});
}

std::string with_notice(std::string_view html, std::string_view title, std::string_view text,
                        const std::vector<NoticeLink>& links) {
  std::string box =
      "<div class=\"notice\" role=\"alert\" style=\"box-sizing:border-box;width:calc(100% - 16px);max-width:680px;"
      "margin:16px auto 0;padding:12px 16px;"
      "background:#fff4e5;border:2px solid #e2953b;border-radius:14px;color:#5a3a0a;font-size:15px;line-height:1.7;"
      "overflow-wrap:anywhere\"><b style=\"display:block;font-size:17px;color:#b5561f\">⚠ " +
      esc(safe_text::quote(title, 0)) + "</b>";
  box += esc_lines(safe_text::clean(text));
  for (const NoticeLink& link : links) {
    box += "<br><a href=\"" + esc(link.href) + "\" style=\"color:#b5561f;font-weight:bold\">" + esc(link.label) +
           "</a>";
  }
  box += "</div>\n";
  const std::string_view tag = "<body>\n";
  // Only the first match counts, and it must be spelled as page_start writes it, line feed
  // included; a body tag with attributes is not found.
  const std::size_t at = html.find(tag);
  if (at == std::string_view::npos) return box + std::string(html);
  return std::string(html.substr(0, at + tag.size())) + box + std::string(html.substr(at + tag.size()));
}

}  // namespace sorune
