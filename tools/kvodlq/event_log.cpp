/*
 * Turns each handled message into one record and keeps the totals that summary() prints and
 * unmatched() reports. The flag readable_ chooses between plain text and JSON in each writer, and
 * the JSON is put together by hand with jsonString() quoting the text values. Each writer flushes
 * its stream before it returns, so that a reader at the other end of a pipe sees the record at
 * once. Nothing here locks, so callers on several threads would have to take turns.
 */
#include "event_log.hpp"

#include <ctime>
#include <sys/time.h>

namespace kvodlq {

namespace {
// The time is UTC, as the closing Z says. The division cuts the microseconds off without rounding:
// a tv_usec of 42999 gives .042.
std::string now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  std::tm t{};
  const std::time_t seconds = tv.tv_sec;
  gmtime_r(&seconds, &t);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", t.tm_year + 1900, t.tm_mon + 1,
                t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
  return text;
}
} // namespace

std::string jsonString(const std::string& text) {
  std::string s = "\"";
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative without this cast and would be
    // taken for control characters below.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      s += '\\';
      s += c;
    } else if (u < 0x20 || u == 0x7F) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", u);
      s += esc;
    } else {
      s += c;
    }
  }
  return s + "\"";
}

void EventLog::message(const Event& e) {
  ++messages_;
  // The run loop turns this count into the exit status of --once.
  if (e.rule == 0) ++unmatched_;
  // A new combination starts at zero. The map's order, by rule, then action, then result, is also
  // the order of the summary.
  ++counts_[std::make_tuple(e.rule, e.action, e.result)];
  if (readable_) {
    // The temporary strings behind the c_str() calls live until the end of this statement, so the
    // pointers hold while fprintf reads them.
    std::fprintf(out_, "%s %s %s %s%s%s attempt %ld, %s from %s%s%s%s%s\n", now().c_str(),
                 e.rule == 0 ? "no rule" : ("rule " + std::to_string(e.rule)).c_str(), e.action.c_str(),
                 e.result.c_str(), e.to.empty() ? "" : " to ", e.to.c_str(), e.attempt, e.reason.c_str(),
                 e.destination.empty() ? "(no destination)" : e.destination.c_str(),
                 e.messageId.empty() ? "" : ", id ", e.messageId.c_str(), e.detail.empty() ? "" : ": ",
                 e.detail.c_str());
  } else {
    std::string line = "{\"time\":" + jsonString(now()) + ",\"messageId\":" + jsonString(e.messageId) +
                       ",\"rule\":" + (e.rule == 0 ? std::string("null") : std::to_string(e.rule)) +
                       ",\"action\":" + jsonString(e.action) + ",\"result\":" + jsonString(e.result) +
                       ",\"attempt\":" + std::to_string(e.attempt) + ",\"reason\":" + jsonString(e.reason) +
                       ",\"destination\":" + jsonString(e.destination);
    // Only these two fields are left out when empty; an empty id or destination is still written,
    // as an empty string.
    if (!e.to.empty()) line += ",\"to\":" + jsonString(e.to);
    if (!e.detail.empty()) line += ",\"detail\":" + jsonString(e.detail);
    std::fprintf(out_, "%s}\n", line.c_str());
  }
  std::fflush(out_);
}

void EventLog::notice(const std::string& what, const std::string& text) {
  if (readable_) {
    std::fprintf(err_, "kvodlq: %s: %s\n", what.c_str(), text.c_str());
  } else {
    std::fprintf(err_, "{\"time\":%s,\"event\":%s,\"text\":%s}\n", jsonString(now()).c_str(),
                 jsonString(what).c_str(), jsonString(text).c_str());
  }
  std::fflush(err_);
}

// Leaves the totals as they are, so a later summary again covers everything since the log was
// created.
void EventLog::summary() {
  if (readable_) {
    std::fprintf(err_, "kvodlq: %lu messages\n", messages_);
    for (const auto& c : counts_) {
      const int rule = std::get<0>(c.first);
      std::fprintf(err_, "  %-10s %-8s %-10s %lu\n",
                   rule == 0 ? "no rule" : ("rule " + std::to_string(rule)).c_str(),
                   std::get<1>(c.first).c_str(), std::get<2>(c.first).c_str(), c.second);
    }
  } else {
    std::string line = "{\"time\":" + jsonString(now()) + ",\"event\":\"summary\",\"messages\":" +
                       std::to_string(messages_) + ",\"counts\":[";
    bool first = true;
    for (const auto& c : counts_) {
      const int rule = std::get<0>(c.first);
      // The comma goes before an entry and not after it, so the list needs no trimming; with no
      // counts it closes as [].
      line += std::string(first ? "" : ",") + "{\"rule\":" + (rule == 0 ? std::string("null") : std::to_string(rule)) +
              ",\"action\":" + jsonString(std::get<1>(c.first)) + ",\"result\":" + jsonString(std::get<2>(c.first)) +
              ",\"count\":" + std::to_string(c.second) + "}";
      first = false;
    }
    std::fprintf(err_, "%s]}\n", line.c_str());
  }
  std::fflush(err_);
}

} // namespace kvodlq
