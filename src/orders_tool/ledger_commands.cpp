// The commands on the merchant's ledger: import order files into it, change and list statuses,
// show one order, report totals, list the upgrades to take back, and export it. Whole secret
// numbers never enter the ledger unsealed; what a terminal is shown has its controls escaped.
#include <sodium.h>

#include <map>

#include "orders_tool/order_rows.h"
#include "orders_tool/tool_run.h"
#include "text/cp437.h"

namespace tallypay {
namespace {

constexpr std::string_view kUnknown = "-";

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return Hex(digest, sizeof digest);
}

std::string Shown(const std::optional<std::string>& text) {
  return text ? TerminalText(*text) : std::string(kUnknown);
}

std::string Amount(const LedgerOrder& order) {
  return order.amountCents ? MoneyText(*order.amountCents, order.currency) : std::string(kUnknown);
}

// Views of a ledger order's stored fields, for the helpers that take an order line's.
OrderFields Views(const std::array<std::string, kOrderFields>& fields) {
  OrderFields views;
  for (std::size_t i = 0; i < kOrderFields; ++i) views[i] = fields[i];
  return views;
}

std::string Field(const LedgerOrder& order, std::size_t number) {
  return order.fields[number - 1];
}

std::string ItemText(const LedgerOrder& order) {
  const std::string description = Field(order, order_field::kDescription);
  return order.item && !order.item->empty() ? *order.item + " " + description : description;
}

std::string Granted(const std::optional<std::string>& value, std::string_view unit) {
  if (!value) return std::string(kUnknown);
  if (value->empty()) return std::string(unit) + " unchanged";
  return std::string(unit) + " " + *value;
}

std::string RecordKindName(const LedgerOrder& order) {
  if (order.recordKind == "sealed2") return "sealed record with facts";
  if (order.recordKind == "sealed1") return "sealed record";
  return "plain line";
}

// What an import has seen of one file: its plain lines so far, by their content as the ledger
// keeps it, so that each of two alike lines is told by its place among them.
struct Importing {
  std::map<std::string, std::uint64_t> seen;
};

// The ledger's order for one order line of a file.

LedgerOrder LedgerOrderOf(const ResolvedLine& resolved, std::string_view line,
                          const std::string& path, std::uint64_t number, Importing& importing,
                          const OrderKeyPair* keys, std::string_view currency,
                          const std::string& now) {
  const OrderFields& fields = resolved.record.fields;
  const std::optional<OrderFacts>& facts = resolved.record.facts;
  LedgerOrder order;
  order.fields = MaskedFields(fields);
  std::string_view record = line;
  if (record.ends_with("\r\n")) record.remove_suffix(2);
  if (resolved.opened.empty()) {
    order.recordKind = "plain";
    // The key comes from what the ledger shows anyway (never from whole numbers), and from the
    // line's place among its twins: two orders alike in every field are two orders.
    std::string content = "plain\n";
    for (const std::string& field : order.fields) {
      content += field;
      content += '\0';
    }
    const std::uint64_t twin = ++importing.seen[content];
    order.recordKey = Sha256Hex(content + "\n" + std::to_string(twin));
    if (keys != nullptr) {
      std::string sealed = SealOrderLine(resolved.exact, keys->publicKey);
      sealed.resize(sealed.size() - 2);
      order.sealedRecord = std::move(sealed);
    }
  } else {
    order.recordKind = resolved.record.sealedVersion == 2 ? "sealed2" : "sealed1";
    order.recordKey = Sha256Hex("sealed\n" + std::string(record));
    order.sealedRecord = std::string(record);
  }
  order.sourceFile = path;
  order.sourceLine = static_cast<std::int64_t>(number);
  order.importedAt = now;
  order.currency = std::string(currency);

  const std::string_view lineDate = fields[order_field::kDate - 1];
  if (const std::optional<std::string> date = IsoDate(lineDate)) {
    order.orderedAt = date;
    order.orderDate = date;
  }
  order.amountCents = CentsOf(fields[order_field::kPrice - 1]);
  if (facts) {
    if (IsOrderNumber(facts->orderId)) order.orderId = facts->orderId;
    if (!facts->time.empty()) {
      order.orderedAt = Cp437ToUtf8(facts->time);
      if (IsIsoDate(std::string_view(*order.orderedAt).substr(0, 10))) {
        order.orderDate = order.orderedAt->substr(0, 10);
      }
    }
    order.node = Cp437ToUtf8(facts->node);
    order.userNumber = Cp437ToUtf8(facts->userNumber);
    order.userName = Cp437ToUtf8(facts->userName);
    order.userAlias = Cp437ToUtf8(facts->userAlias);
    order.item = Cp437ToUtf8(facts->item);
    order.level = Cp437ToUtf8(facts->level);
    order.minutes = Cp437ToUtf8(facts->minutes);
    if (!facts->method.empty()) order.fields[order_field::kMethod - 1] = Cp437ToUtf8(facts->method);
    if (const std::optional<std::int64_t> cents = CentsOf(facts->amountCents)) {
      order.amountCents = cents;
    }
    if (!facts->currency.empty()) order.currency = Cp437ToUtf8(facts->currency);
    if (!facts->reference.empty()) order.reference = Cp437ToUtf8(facts->reference);
  }
  return order;
}

// What a ledger order's sealed record holds, opened with the key; or why it cannot be.
Result<std::string> Reveal(const ToolRun& run, const LedgerOrder& order) {
  if (!order.sealedRecord) {
    return Failure{
        "it was imported from a plain line without --key, so the ledger keeps its "
        "numbers masked only; the whole line is " +
        order.sourceFile + ":" + std::to_string(order.sourceLine)};
  }
  const std::string line = *order.sealedRecord + "\r\n";
  ResolvedLine resolved;
  run.Resolve(OrderFileLine{.number = 1, .bytes = line}, resolved);
  if (resolved.kind == ResolvedLine::Kind::shut) return Failure{"give --key"};
  if (resolved.kind != ResolvedLine::Kind::order) return Failure{resolved.fault};
  return std::move(resolved.opened);
}

int SealedVersion(const LedgerOrder& order) {
  return order.recordKind == "sealed2" ? 2 : 1;
}

std::optional<OrderFilter> DateFilter(ToolRun& run, const ToolOptions& options) {
  OrderFilter filter;
  filter.since = options.since;
  filter.until = options.until;
  if (filter.since && filter.until && *filter.until < *filter.since) {
    run.Usage(options, "--until " + *filter.until + " is before --since " + *filter.since);
    return std::nullopt;
  }
  return filter;
}

// The order line's fields among the columns of the ledger's export, after the facts: all but the
// price and the date, which the amount and the time stand for, and the method, which is a fact.
bool Exported(std::size_t fieldNumber) {
  return fieldNumber != order_field::kPrice && fieldNumber != order_field::kDate &&
         fieldNumber != order_field::kMethod;
}

}  // namespace

int Import(ToolRun& run, const ToolOptions& options) {
  if (!run.LoadKey(options)) return run.Status();
  std::optional<Ledger> ledger = run.OpenLedger(options, true);
  if (!ledger) return run.Status();
  if (Result<void> begun = ledger->Begin(); !begun) {
    return run.Trouble("cannot lock the ledger: " + begun.Error());
  }
  const std::string now = run.Now();
  const std::string_view currency = options.currency ? *options.currency : kDefaultCurrency;

  struct FileCounts {
    std::string path;
    std::uint64_t lines = 0;
    std::uint64_t added = 0;
    std::uint64_t known = 0;
    std::uint64_t leftOut = 0;
  };
  std::vector<FileCounts> summary;
  std::optional<std::string> failure;
  for (const std::string& path : options.operands) {
    FileCounts counts{.path = path};
    Importing importing;
    const bool read = run.EachLine(path, [&](const OrderFileLine& line) {
      if (failure) return;
      ++counts.lines;
      ResolvedLine resolved;
      run.Resolve(line, resolved);
      const std::string where = path + ":" + std::to_string(line.number);
      if (resolved.kind != ResolvedLine::Kind::order) {
        run.Err() << where << ": "
                  << (resolved.kind == ResolvedLine::Kind::shut
                          ? std::string("a sealed record: give --key to import it")
                          : resolved.fault)
                  << "\n";
        ++counts.leftOut;
        run.Worsen(kToolBadRecords);
        return;
      }
      LedgerOrder order = LedgerOrderOf(resolved, line.bytes, path, line.number, importing,
                                        run.Keys(), currency, now);
      const Result<Ledger::Added> added = ledger->Add(order);
      if (!added) {
        failure = where + ": " + added.Error();
        return;
      }
      switch (*added) {
        case Ledger::Added::added:
          ++counts.added;
          break;
        case Ledger::Added::known:
          ++counts.known;
          break;
        case Ledger::Added::conflict:
          run.Err() << where << ": order " << order.orderId
                    << " is in the ledger already from another record: left out\n";
          ++counts.leftOut;
          run.Worsen(kToolBadRecords);
          break;
      }
    });
    if (!read || failure) {
      ledger->Rollback();
      if (failure) run.Trouble("cannot add to the ledger: " + *failure);
      return run.Trouble("nothing was imported");
    }
    summary.push_back(counts);
  }
  if (Result<void> committed = ledger->Commit(); !committed) {
    run.Trouble("cannot save the ledger: " + committed.Error());
    return run.Trouble("nothing was imported");
  }
  for (const FileCounts& counts : summary) {
    run.Out() << counts.path << ": " << counts.lines << (counts.lines == 1 ? " line: " : " lines: ")
              << counts.added << " added, " << counts.known << " already in the ledger, "
              << counts.leftOut << " left out\n";
  }
  return run.Status();
}

int SetStatus(ToolRun& run, const ToolOptions& options) {
  const std::string& id = options.operands[0];
  const std::string& status = options.operands[1];
  std::optional<Ledger> ledger = run.OpenLedger(options, false);
  if (!ledger) return run.Status();
  const Result<std::optional<LedgerOrder>> found = ledger->Find(id);
  if (!found) return run.Trouble("cannot read the ledger: " + found.Error());
  if (!*found) return run.Trouble("no order " + TerminalText(id) + " in the ledger");
  const LedgerOrder& order = **found;
  if (order.status == status) {
    return run.Trouble(order.orderId + " is " + status + " already: nothing was changed");
  }
  if (Result<void> changed =
          ledger->ChangeStatus(order.orderId, status, run.Now(), options.note.value_or(""));
      !changed) {
    return run.Trouble("cannot change the ledger: " + changed.Error());
  }
  run.Out() << order.orderId << ": " << status << " (was " << order.status << ")\n";
  return run.Status();
}

int Pending(ToolRun& run, const ToolOptions& options) {
  std::optional<Ledger> ledger = run.OpenLedger(options, false);
  if (!ledger) return run.Status();
  std::string rows = "order\ttime\tnode\tuser_number\tuser_name\tmethod\tamount\tname\titem\n";
  OrderFilter filter;
  filter.statuses = {"pending"};
  const Result<void> listed = ledger->EachOrder(filter, [&](const LedgerOrder& order) {
    const OrderFields fields = Views(order.fields);
    for (const std::string& cell :
         {TerminalText(order.orderId), Shown(order.orderedAt), Shown(order.node),
          Shown(order.userNumber), Shown(order.userName),
          TerminalText(
              MethodName(fields[order_field::kMethod - 1], fields[order_field::kHolderKind - 1])),
          Amount(order), TerminalText(BuyerName(fields)), TerminalText(ItemText(order))}) {
      if (rows.back() != '\n') rows += '\t';
      rows += cell.empty() ? std::string(kUnknown) : cell;
    }
    rows += '\n';
  });
  if (!listed) return run.Trouble("cannot read the ledger: " + listed.Error());
  run.Out() << rows;
  return run.Status();
}

int Show(ToolRun& run, const ToolOptions& options) {
  if (!run.LoadKey(options)) return run.Status();
  std::optional<Ledger> ledger = run.OpenLedger(options, false);
  if (!ledger) return run.Status();
  const Result<std::optional<LedgerOrder>> found = ledger->Find(options.operands[0]);
  if (!found) return run.Trouble("cannot read the ledger: " + found.Error());
  if (!*found)
    return run.Trouble("no order " + TerminalText(options.operands[0]) + " in the ledger");
  const LedgerOrder& order = **found;
  const Result<std::vector<StatusChange>> history = ledger->History(order.orderId);
  if (!history) return run.Trouble("cannot read the ledger: " + history.Error());

  using namespace order_field;
  const OrderFields fields = Views(order.fields);
  std::string user = Shown(order.userNumber);
  if (order.userName && !order.userName->empty()) user += " " + TerminalText(*order.userName);
  if (order.userAlias && !order.userAlias->empty()) {
    user += " (alias " + TerminalText(*order.userAlias) + ")";
  }
  std::string address;
  for (const std::size_t number : {kStreet, kStreet + 1, kStreet + 2, kStreet + 3, kStreet + 4}) {
    const std::string& part = order.fields[number - 1];
    if (part.empty()) continue;
    if (!address.empty()) address += number == kStreet + 1 ? ", " : " ";
    address += part;
  }
  const struct {
    std::string_view name;
    std::string value;
  } lines[] = {
      {"order", TerminalText(order.orderId)},
      {"status", TerminalText(order.status) + " since " + TerminalText(order.statusAt)},
      {"time", Shown(order.orderedAt)},
      {"node", Shown(order.node)},
      {"user", user},
      {"item", TerminalText(ItemText(order))},
      {"granted", Granted(order.level, "level") + ", " + Granted(order.minutes, "minutes")},
      {"method", TerminalText(MethodName(fields[kMethod - 1], fields[kHolderKind - 1]))},
      {"amount", Amount(order)},
      {"reference", Shown(order.reference)},
      {"seller", TerminalText(Field(order, kSellerId))},
      {"name", TerminalText(BuyerName(fields))},
      {"numbers", TerminalText(MaskedNumbers(fields))},
      {"address", TerminalText(address)},
      {"phone", TerminalText(Field(order, kDayPhone))},
      {"record", TerminalText(order.sourceFile) + ":" + std::to_string(order.sourceLine) + ", a " +
                     RecordKindName(order) + ", imported " + TerminalText(order.importedAt)},
  };
  std::string text;
  for (const auto& line : lines) {
    text += line.name;
    text += std::string(11 - line.name.size(), ' ');
    text += line.value.empty() ? std::string(kUnknown) : line.value;
    text += '\n';
  }
  text += "history\n";
  for (const StatusChange& change : *history) {
    text += "  " + TerminalText(change.changedAt) + "  " + change.status +
            std::string(10 - change.status.size(), ' ') + TerminalText(change.note) + "\n";
  }
  if (options.reveal) {
    const Result<std::string> revealed = Reveal(run, order);
    if (!revealed) {
      run.Out() << text;
      run.Err() << "tallypay-orders: " << order.orderId << ": cannot reveal: " << revealed.Error()
                << "\n";
      run.Worsen(kToolBadRecords);
      return run.Status();
    }
    const OrderRecord record = ReadOpenedRecord(*revealed, SealedVersion(order));
    text += "fields\n";
    for (std::size_t i = 0; i < kOrderFields; ++i) {
      text += "  " + std::string(kOrderFieldNames[i]) + "=" + TerminalLine(record.fields[i]) + "\n";
    }
  }
  run.Out() << text;
  return run.Status();
}

int Report(ToolRun& run, const ToolOptions& options) {
  const std::optional<std::string>& by = options.by;
  ReportBy reportBy = ReportBy::day;
  if (*by == "item") reportBy = ReportBy::item;
  if (*by == "method") reportBy = ReportBy::method;
  if (*by == "status") reportBy = ReportBy::status;
  std::optional<OrderFilter> filter = DateFilter(run, options);
  if (!filter) return run.Status();
  if (options.status) filter->statuses = {*options.status};
  std::optional<Ledger> ledger = run.OpenLedger(options, false);
  if (!ledger) return run.Status();
  const Result<std::vector<ReportLine>> lines = ledger->Report(reportBy, *filter);
  if (!lines) return run.Trouble("cannot read the ledger: " + lines.Error());

  auto amount = [](const ReportLine& line) {
    std::string text = MoneyText(line.cents, line.currency);
    if (line.unpriced > 0) text += " and " + std::to_string(line.unpriced) + " without an amount";
    return text;
  };
  std::string text = *by + "\torders\tamount\n";
  std::map<std::string, ReportLine> totals;
  for (const ReportLine& line : *lines) {
    text +=
        TerminalText(line.key) + "\t" + std::to_string(line.orders) + "\t" + amount(line) + "\n";
    ReportLine& total = totals[line.currency];
    total.currency = line.currency;
    total.orders += line.orders;
    total.cents += line.cents;
    total.unpriced += line.unpriced;
  }
  for (const auto& [currency, total] : totals) {
    text += "total\t" + std::to_string(total.orders) + "\t" + amount(total) + "\n";
  }
  run.Out() << text;
  return run.Status();
}

int RevokeList(ToolRun& run, const ToolOptions& options) {
  std::optional<Ledger> ledger = run.OpenLedger(options, false);
  if (!ledger) return run.Status();
  OrderFilter filter;
  filter.statuses = {"declined", "refunded"};
  filter.statusSince = options.since;
  std::string rows = "order\tstatus\tsince\tnode\tuser_number\tuser_name\titem\tlevel\tminutes\n";
  const Result<void> listed = ledger->EachOrder(filter, [&](const LedgerOrder& order) {
    auto granted = [](const std::optional<std::string>& value) {
      if (!value) return std::string(kUnknown);
      return value->empty() ? std::string("unchanged") : TerminalText(*value);
    };
    for (const std::string& cell :
         {TerminalText(order.orderId), order.status, TerminalText(order.statusAt),
          Shown(order.node), Shown(order.userNumber), Shown(order.userName),
          TerminalText(ItemText(order)), granted(order.level), granted(order.minutes)}) {
      if (rows.back() != '\n') rows += '\t';
      rows += cell.empty() ? std::string(kUnknown) : cell;
    }
    rows += '\n';
  });
  if (!listed) return run.Trouble("cannot read the ledger: " + listed.Error());
  run.Out() << rows;
  return run.Status();
}

int ExportLedger(ToolRun& run, const ToolOptions& options) {
  if (!run.LoadKey(options)) return run.Status();
  std::optional<Ledger> ledger = run.OpenLedger(options, false);
  if (!ledger) return run.Status();

  std::vector<std::string> names = {"order_id", "status",      "status_at", "ordered_at",
                                    "node",     "user_number", "user_name", "user_alias",
                                    "item",     "level",       "minutes",   "method",
                                    "amount",   "currency",    "reference"};
  for (std::size_t number = 1; number <= kOrderFields; ++number) {
    if (Exported(number)) names.emplace_back(kOrderFieldNames[number - 1]);
  }
  for (const char* name : {"source_file", "source_line", "imported_at"}) names.emplace_back(name);

  const bool csv = options.format == Format::csv;
  std::string text;
  if (csv) {
    std::string heading;
    for (const std::string& name : names) heading += (heading.empty() ? "" : ",") + name;
    text = heading + "\r\n";
  } else {
    text = "[";
  }
  bool first = true;
  const Result<void> listed = ledger->EachOrder({}, [&](const LedgerOrder& order) {
    std::array<std::string, kOrderFields> fields = order.fields;
    if (run.Keys() != nullptr) {
      if (const Result<std::string> revealed = Reveal(run, order)) {
        const OrderRecord record = ReadOpenedRecord(*revealed, SealedVersion(order));
        for (std::size_t i = 0; i < kOrderFields; ++i) {
          if (i + 1 != order_field::kMethod) fields[i] = Cp437ToUtf8(record.fields[i]);
        }
      } else {
        run.Err() << "tallypay-orders: " << order.orderId
                  << ": its numbers stay masked: " << revealed.Error() << "\n";
        run.Worsen(kToolBadRecords);
      }
    }
    // A value with nothing known is an empty CSV cell and a JSON null.
    std::vector<std::optional<std::string>> values = {
        order.orderId,
        order.status,
        order.statusAt,
        order.orderedAt,
        order.node,
        order.userNumber,
        order.userName,
        order.userAlias,
        order.item,
        order.level,
        order.minutes,
        fields[order_field::kMethod - 1],
        order.amountCents ? std::optional<std::string>(MoneyText(*order.amountCents))
                          : std::nullopt,
        order.currency,
        order.reference};
    for (std::size_t number = 1; number <= kOrderFields; ++number) {
      if (Exported(number)) values.emplace_back(fields[number - 1]);
    }
    values.emplace_back(order.sourceFile);
    values.emplace_back(std::to_string(order.sourceLine));
    values.emplace_back(order.importedAt);
    if (csv) {
      std::vector<std::string> cells;
      for (const std::optional<std::string>& value : values) cells.push_back(value.value_or(""));
      text += CsvLine(cells);
      return;
    }
    text += first ? "\n{" : ",\n{";
    first = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) text += ',';
      AppendJsonString(text, names[i]);
      text += ':';
      const bool number = names[i] == "amount" || names[i] == "source_line";
      if (!values[i]) {
        text += "null";
      } else if (number) {
        text += *values[i];
      } else {
        AppendJsonString(text, *values[i]);
      }
    }
    text += '}';
  });
  if (!listed) return run.Trouble("cannot read the ledger: " + listed.Error());
  if (!csv) text += "\n]\n";
  run.Out() << text;
  return run.Status();
}

}  // namespace tallypay
