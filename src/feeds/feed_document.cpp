#include "feeds/feed_document.h"

#include "integration/log.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

bool starts_as_utf16(const QByteArray& bytes) {
    return bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith(QByteArray("\x00<", 2)) || bytes.startsWith(QByteArray("<\x00", 2));
}

// True when the whole file, read in chunks, is valid UTF-8.
bool is_valid_utf8(QFile& file) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    file.seek(0);
    while (!file.atEnd()) {
        const QString text = decoder(file.read(1 << 20));
        if (decoder.hasError())
            return false;
    }
    return true;
}

// The encoding to impose on the parser, or nullptr to let it read the declaration.
const char* encoding_override(const QByteArray& head, QFile& file, const QString& path) {
    if (starts_as_utf16(head))
        return nullptr;
    const QByteArray declared = declared_encoding(head);
    if (!declared.isEmpty() && declared != "utf-8" && declared != "utf8")
        return nullptr;
    if (is_valid_utf8(file))
        return nullptr;
    qCDebug(lcFeeds) << "not valid UTF-8, read as windows-1250:" << path;
    return "windows-1250";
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

// The bytes as UTF-8 when they are in a single-byte encoding that Qt knows; bytes invalid
// in that encoding become replacement characters instead of ending the parse.
bool transcode_to_utf8(QByteArray& bytes, const QByteArray& encoding) {
    if (encoding.isEmpty() || encoding.startsWith("utf"))
        return false;
    QStringDecoder decoder(encoding.constData());
    if (!decoder.isValid())
        return false;
    const QString text = decoder(bytes);
    bytes = text.toUtf8();
    return true;
}

// Takes the document a parser context produced and notes whether it was well-formed.
XmlDocument finish_parse(xmlParserCtxtPtr context, xmlDoc* parsed, const QString& path,
                         bool* well_formed) {
    XmlDocument doc(parsed);
    *well_formed = context->wellFormed != 0;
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
    xmlParserCtxtPtr context = xmlNewParserCtxt();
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
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        return nullptr;
    file.seek(0);
    const QByteArray url = QFile::encodeName(path);
    xmlDoc* doc = xmlCtxtReadIO(context, read_from_file, leave_file_open, &file, url.constData(),
                                encoding, options);
    return finish_parse(context, doc, path, well_formed);
}

// A document that is not well-formed: HTML entities and bare ampersands repaired (after
// conversion to UTF-8 where Qt knows the encoding), then, if that is not enough, libxml2's
// recovery mode, which reads as much as it can.
XmlDocument parse_repaired(const QByteArray& bytes, const QString& path, const char* encoding) {
    bool well_formed = false;
    if (starts_as_utf16(bytes)) {
        qCDebug(lcFeeds) << "read in recovery mode:" << path;
        return parse_bytes(bytes, path, encoding, base_options | XML_PARSE_RECOVER, &well_formed);
    }
    qCDebug(lcFeeds) << "HTML entities and bare ampersands repaired:" << path;
    QByteArray repaired = bytes;
    if (transcode_to_utf8(repaired, encoding ? QByteArray(encoding) : declared_encoding(bytes)))
        encoding = "UTF-8";
    repaired = repair_ampersands(repaired);
    XmlDocument doc = parse_bytes(repaired, path, encoding, base_options, &well_formed);
    if (well_formed)
        return doc;
    doc.reset();
    qCDebug(lcFeeds) << "read in recovery mode:" << path;
    return parse_bytes(repaired, path, encoding, base_options | XML_PARSE_RECOVER, &well_formed);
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
    const char* encoding = encoding_override(head, file, path);

    const QuietXmlErrors quiet;
    bool well_formed = false;
    XmlDocument doc = parse_file(file, path, encoding, base_options, &well_formed);
    if (!well_formed) {
        doc.reset();
        file.seek(0);
        doc = parse_repaired(file.readAll(), path, encoding);
    }
    if (doc != nullptr && xmlDocGetRootElement(doc.get()) == nullptr)
        doc.reset();
    return doc;
}
