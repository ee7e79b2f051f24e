#include "feeds/feed_document.h"

#include "integration/log.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int base_options =
    XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// The encoding named in the XML declaration, lower-cased; empty when there is none.
QByteArray declared_encoding(const QByteArray& bytes) {
    static const QRegularExpression declaration(QStringLiteral(
        R"(^(?:\xEF\xBB\xBF)?\s*<\?xml[^>]*?encoding\s*=\s*["']([A-Za-z0-9._:-]+)["'])"));
    const QString head = QString::fromLatin1(bytes.left(300));
    const QRegularExpressionMatch match = declaration.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

// The labels browsers read as windows-1252 (which is what documents labelled so are
// written in: curly quotes and dashes sit in its 0x80 to 0x9F range).
bool is_windows_1252_label(const QByteArray& label) {
    static const char* const labels[] = {
        "iso-8859-1", "iso8859-1",      "iso_8859-1", "iso_8859-1:1987", "iso88591",    "latin1",
        "l1",         "cp819",          "ibm819",     "iso-ir-100",      "csisolatin1", "us-ascii",
        "ascii",      "ansi_x3.4-1968", "cp1252",     "x-cp1252",        "windows-1252"};
    for (const char* known : labels) {
        if (label == known)
            return true;
    }
    return false;
}

// The encoding the bytes are written in: a byte-order mark wins over the declaration; a
// declaration of Latin-1 or US-ASCII means windows-1252; none means UTF-8.
QByteArray source_encoding(const QByteArray& head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        return "utf-8";
    if (head.startsWith("\xFF\xFE") || head.startsWith(QByteArray("<\x00", 2)))
        return "utf-16le";
    if (head.startsWith("\xFE\xFF") || head.startsWith(QByteArray("\x00<", 2)))
        return "utf-16be";
    const QByteArray declared = declared_encoding(head);
    if (is_windows_1252_label(declared))
        return "windows-1252";
    if (declared.isEmpty() || declared == "utf8" || declared.startsWith("utf-16"))
        return "utf-8";
    return declared;
}

// What a look through UTF-8 bytes found.
struct Utf8Scan {
    bool valid = true;        // well-formed UTF-8 throughout
    bool invalid_xml = false; // holds a character XML does not allow (NUL, other controls)
};

// The length of the UTF-8 sequence that starts with lead; 0 when no sequence starts so.
int sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// True when the sequence at p is the shortest encoding of a character outside the
// surrogates; sets *non_character for U+FFFE and U+FFFF.
bool valid_sequence(const unsigned char* p, int length, bool* non_character) {
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
    }
    if (length == 3) {
        if ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0))
            return false;
        *non_character = p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE;
    } else if (length == 4) {
        if ((p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] >= 0x90))
            return false;
    }
    return true;
}

bool is_invalid_control(char32_t c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// True when the eight bytes at p are ASCII from the space up: nothing to look at closer.
bool plain_ascii_word(const unsigned char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    constexpr std::uint64_t spaces = 0x2020202020202020ULL;
    const bool below_space = ((word - spaces) & ~word & high_bits) != 0;
    return (word & high_bits) == 0 && !below_space;
}

// Scans one chunk; returns how many bytes at its end belong to a sequence the next chunk
// completes, or -1 when the bytes are not UTF-8.
qsizetype scan_chunk(const QByteArray& chunk, Utf8Scan& scan) {
    const auto* p = reinterpret_cast<const unsigned char*>(chunk.constData());
    const auto* end = p + chunk.size();
    while (p < end) {
        if (end - p >= 8 && plain_ascii_word(p)) {
            p += 8;
            continue;
        }
        if (*p < 0x80) {
            scan.invalid_xml = scan.invalid_xml || is_invalid_control(*p);
            ++p;
            continue;
        }
        const int length = sequence_length(*p);
        if (length == 0)
            return -1;
        if (end - p < length)
            return end - p;
        bool non_character = false;
        if (!valid_sequence(p, length, &non_character))
            return -1;
        scan.invalid_xml = scan.invalid_xml || non_character;
        p += length;
    }
    return 0;
}

// Looks through the whole file in chunks.
Utf8Scan scan_utf8(QFile& file) {
    Utf8Scan scan;
    file.seek(0);
    QByteArray carried;
    while (!file.atEnd()) {
        const QByteArray chunk = carried + file.read(1 << 20);
        const qsizetype cut = scan_chunk(chunk, scan);
        if (cut < 0) {
            scan.valid = false;
            return scan;
        }
        carried = chunk.right(cut);
    }
    scan.valid = carried.isEmpty();
    return scan;
}

// The characters of windows-1252's 0x80 to 0x9F; the five it leaves undefined stand for
// the control characters of the same number, as browsers read them.
constexpr char16_t windows_1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decode_windows_1252(const QByteArray& bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        *out++ = QChar(c >= 0x80 && c < 0xA0 ? windows_1252_high[c - 0x80] : char16_t(c));
    }
    return text;
}

// The text of the bytes in the encoding; nothing when neither Qt nor this file knows it.
std::optional<QString> decode(const QByteArray& bytes, const QByteArray& encoding) {
    if (encoding == "windows-1252")
        return decode_windows_1252(bytes);
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder(bytes));
}

// The text without the characters XML does not allow: controls other than tab, line feed
// and carriage return, lone surrogates, U+FFFE and U+FFFF.
QString without_invalid_xml(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
        } else if (!c.isSurrogate() && c.unicode() < 0xFFFE && !is_invalid_control(c.unicode())) {
            kept += c;
        }
    }
    return kept;
}

// The document as UTF-8 without a byte-order mark, decoded from its encoding, with the
// characters XML does not allow dropped; nothing when the encoding is unknown.
std::optional<QByteArray> clean_utf8(const QByteArray& bytes, const QByteArray& encoding) {
    std::optional<QString> text = decode(bytes, encoding);
    if (!text)
        return std::nullopt;
    if (text->startsWith(QChar(0xFEFF)))
        text->remove(0, 1);
    return without_invalid_xml(*text).toUtf8();
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The length of a character reference ("#160", "#xA0") or entity name starting at p,
// when a ";" closes it; 0 otherwise.
qsizetype reference_length(const char* p, const char* end) {
    const char* q = p;
    if (q < end && *q == '#') {
        ++q;
        const bool hex = q < end && (*q == 'x' || *q == 'X');
        if (hex)
            ++q;
        const char* digits = q;
        while (q < end && (hex ? std::isxdigit(static_cast<unsigned char>(*q))
                               : std::isdigit(static_cast<unsigned char>(*q))))
            ++q;
        return (q > digits && q < end && *q == ';') ? q - p : 0;
    }
    while (q < end && is_name_char(*q))
        ++q;
    return (q > p && q < end && *q == ';') ? q - p : 0;
}

bool is_xml_entity(const QByteArray& name) {
    return name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos";
}

// The bytes that replace the "&" at p and how many bytes they stand for: a reference
// that XML or the document knows stays, an HTML entity becomes a character reference,
// anything else is escaped as text.
std::pair<QByteArray, qsizetype> repaired_ampersand(const char* p, const char* end,
                                                    const QByteArray& bytes) {
    const qsizetype length = reference_length(p + 1, end);
    if (length == 0)
        return {"&amp;", 1};
    const QByteArray name(p + 1, length);
    if (name.startsWith('#') || is_xml_entity(name) || bytes.contains("<!ENTITY " + name))
        return {"&", 1};
    const htmlEntityDesc* html =
        htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.constData()));
    if (html == nullptr)
        return {"&amp;", 1};
    return {"&#" + QByteArray::number(html->value) + ';', length + 2};
}

// The bytes with the ampersands that only HTML allows made well-formed: HTML entities
// (&nbsp;, &hellip; ...) become character references and a bare "&" becomes "&amp;".
// CDATA sections and comments are copied unchanged. Works on ASCII-compatible encodings.
QByteArray repair_ampersands(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 16);
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* closing = nullptr;
        if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0)
            closing = "]]>";
        else if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0)
            closing = "-->";
        if (closing != nullptr) {
            const char* found = std::search(p, end, closing, closing + 3);
            const char* stop = found == end ? end : found + 3;
            out.append(p, stop - p);
            p = stop;
            continue;
        }
        if (*p != '&') {
            out += *p++;
            continue;
        }
        const auto [replacement, consumed] = repaired_ampersand(p, end, bytes);
        out += replacement;
        p += consumed;
    }
    return out;
}

void log_generic_error(void*, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char message[256];
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    qCDebug(lcFeeds) << "libxml2:" << message;
}

void log_structured_error(void*, xmlErrorPtr error) {
    qCDebug(lcFeeds) << "libxml2:" << (error && error->message ? error->message : "");
}

// Sends libxml2's messages that no parser context catches (encoding errors) to the log
// instead of standard error while a document is read, on this thread.
class QuietXmlErrors {
  public:
    QuietXmlErrors()
        : generic_(xmlGenericError), generic_context_(xmlGenericErrorContext),
          structured_(xmlStructuredError), structured_context_(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, log_generic_error);
        xmlSetStructuredErrorFunc(nullptr, log_structured_error);
    }
    ~QuietXmlErrors() {
        xmlSetGenericErrorFunc(generic_context_, generic_);
        xmlSetStructuredErrorFunc(structured_context_, structured_);
    }
    QuietXmlErrors(const QuietXmlErrors&) = delete;
    QuietXmlErrors& operator=(const QuietXmlErrors&) = delete;

  private:
    xmlGenericErrorFunc generic_;
    void* generic_context_;
    xmlStructuredErrorFunc structured_;
    void* structured_context_;
};

// Counts the items of the document being parsed on this thread.
struct ItemCount {
    int items = 0;
    bool limit_reached = false;
};
thread_local ItemCount item_count;

void end_element_counting_items(void* context, const xmlChar* local_name, const xmlChar* prefix,
                                const xmlChar* uri) {
    xmlSAX2EndElementNs(context, local_name, prefix, uri);
    if (!xmlStrEqual(local_name, BAD_CAST "item") && !xmlStrEqual(local_name, BAD_CAST "entry"))
        return;
    if (++item_count.items >= max_feed_items) {
        item_count.limit_reached = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }
}

// A parser context that stops at the item limit; what it read so far counts
// as a whole document.
xmlParserCtxtPtr new_feed_context() {
    item_count = {};
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context != nullptr)
        context->sax->endElementNs = end_element_counting_items;
    return context;
}

// Takes the document a parser context produced and notes whether it was well-formed.
XmlDocument finish_parse(xmlParserCtxtPtr context, xmlDoc* parsed, const QString& path,
                         bool* well_formed) {
    XmlDocument doc(parsed);
    *well_formed = context->wellFormed != 0 || item_count.limit_reached;
    if (item_count.limit_reached)
        qCDebug(lcFeeds) << "read up to the item limit:" << path;
    if (!*well_formed) {
        const xmlError* error = xmlCtxtGetLastError(context);
        qCDebug(lcFeeds) << "XML error in" << path << "line" << (error ? error->line : 0)
                         << (error && error->message ? error->message : "");
    }
    xmlFreeParserCtxt(context);
    return doc;
}

XmlDocument parse_bytes(const QByteArray& bytes, const QString& path, const char* encoding,
                        int options, bool* well_formed) {
    xmlParserCtxtPtr context = new_feed_context();
    if (context == nullptr)
        return nullptr;
    const QByteArray url = QFile::encodeName(path);
    xmlDoc* doc = xmlCtxtReadMemory(context, bytes.constData(), static_cast<int>(bytes.size()),
                                    url.constData(), encoding, options);
    return finish_parse(context, doc, path, well_formed);
}

int read_from_file(void* file, char* buffer, int length) {
    return static_cast<int>(static_cast<QFile*>(file)->read(buffer, length));
}

int leave_file_open(void*) {
    return 0;
}

// Parses straight from the file, so that the file's bytes and the tree are never held
// in memory together.
XmlDocument parse_file(QFile& file, const QString& path, const char* encoding, int options,
                       bool* well_formed) {
    xmlParserCtxtPtr context = new_feed_context();
    if (context == nullptr)
        return nullptr;
    file.seek(0);
    const QByteArray url = QFile::encodeName(path);
    xmlDoc* doc = xmlCtxtReadIO(context, read_from_file, leave_file_open, &file, url.constData(),
                                encoding, options);
    return finish_parse(context, doc, path, well_formed);
}

// A document that is not well-formed: HTML entities and bare ampersands repaired, then,
// if that is not enough, libxml2's recovery mode, which reads as much as it can. The bytes
// are UTF-8, or in an encoding only libxml2 knows (encoding nullptr): then recovery alone.
XmlDocument parse_repaired(const QByteArray& bytes, const QString& path, const char* encoding,
                           int options) {
    bool well_formed = false;
    if (encoding == nullptr) {
        qCDebug(lcFeeds) << "read in recovery mode:" << path;
        return parse_bytes(bytes, path, nullptr, options | XML_PARSE_RECOVER, &well_formed);
    }
    qCDebug(lcFeeds) << "HTML entities and bare ampersands repaired:" << path;
    const QByteArray repaired = repair_ampersands(bytes);
    XmlDocument doc = parse_bytes(repaired, path, encoding, options, &well_formed);
    if (well_formed)
        return doc;
    doc.reset();
    qCDebug(lcFeeds) << "read in recovery mode:" << path;
    return parse_bytes(repaired, path, encoding, options | XML_PARSE_RECOVER, &well_formed);
}

constexpr int utf8_options = base_options | XML_PARSE_IGNORE_ENC;

// Well-formed UTF-8 without characters XML refuses is parsed straight from the file, so
// that the file's bytes and the tree are never held in memory together.
std::optional<XmlDocument> parse_clean_utf8_file(QFile& file, const QString& path,
                                                 const Utf8Scan& scan) {
    if (!scan.valid || scan.invalid_xml)
        return std::nullopt;
    bool well_formed = false;
    XmlDocument doc = parse_file(file, path, "UTF-8", utf8_options, &well_formed);
    if (well_formed)
        return doc;
    doc.reset();
    file.seek(0);
    return parse_repaired(file.readAll(), path, "UTF-8", utf8_options);
}

// Any other document is decoded (windows-1250 for bytes that should be UTF-8 but are
// not), cleaned and parsed as UTF-8 from memory; an encoding neither Qt nor this file
// knows is left to libxml2.
XmlDocument parse_document(QFile& file, const QString& path, const QByteArray& head) {
    QByteArray encoding = source_encoding(head);
    if (encoding == "utf-8") {
        const Utf8Scan scan = scan_utf8(file);
        if (std::optional<XmlDocument> doc = parse_clean_utf8_file(file, path, scan))
            return std::move(*doc);
        if (!scan.valid) {
            qCDebug(lcFeeds) << "not valid UTF-8, read as windows-1250:" << path;
            encoding = "windows-1250";
        }
    }
    file.seek(0);
    const QByteArray bytes = file.readAll();
    bool well_formed = false;
    if (const std::optional<QByteArray> utf8 = clean_utf8(bytes, encoding)) {
        XmlDocument doc = parse_bytes(*utf8, path, "UTF-8", utf8_options, &well_formed);
        return well_formed ? std::move(doc) : parse_repaired(*utf8, path, "UTF-8", utf8_options);
    }
    qCDebug(lcFeeds) << "encoding left to libxml2:" << encoding << path;
    XmlDocument doc = parse_bytes(bytes, path, nullptr, base_options, &well_formed);
    return well_formed ? std::move(doc) : parse_repaired(bytes, path, nullptr, base_options);
}

} // namespace

XmlDocument load_feed_document(const QString& path) {
    if (path.isEmpty())
        return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcFeeds) << "cannot open feed file" << path << file.errorString();
        return nullptr;
    }
    if (file.size() == 0)
        return nullptr;
    if (file.size() > max_feed_file_size) {
        qCDebug(lcFeeds) << "feed file too large, refused:" << path << file.size();
        return nullptr;
    }
    const QByteArray head = file.read(300);
    const QuietXmlErrors quiet;
    XmlDocument doc = parse_document(file, path, head);
    if (doc != nullptr && xmlDocGetRootElement(doc.get()) == nullptr)
        doc.reset();
    return doc;
}
