// Measures parse_feed_file on a generated RSS feed of 10,000 items (about 10 MB, HTML in
// the descriptions) against xmllint --noout on the same file, in the same run, and prints
// MB/s, the time ratio and the peak memory against the file size.
//
// feeds_bench [ITEMS] [RUNS] [FILE]  (FILE: where to write the feed and keep it)

#include "feeds/feed_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <libxml/parser.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

extern char** environ;

namespace {

// Builds one item whose description holds four HTML paragraphs escaped as text, so the parser has
// to turn entity references back into markup. The inner link's "&amp;amp;" survives one level of
// decoding as "&amp;". Only the number i differs between items, so item sizes grow only with its
// digit count.
QByteArray generated_item(int i) {
    const QByteArray n = QByteArray::number(i);
    QByteArray html;
    for (int p = 0; p < 4; ++p)
        html += "&lt;p&gt;Akapit " + QByteArray::number(p) + " wiadomości numer " + n +
                ": zażółć gęślą jaźń, &lt;b&gt;pogrubienie&lt;/b&gt; i &lt;a href=\"http://"
                "example.com/news/" +
                n + "?a=1&amp;amp;b=2\"&gt;odnośnik&lt;/a&gt;.&lt;/p&gt;\n";
    return "  <item>\n"
           "    <title>Wiadomość numer " +
           n +
           " &amp; więcej</title>\n"
           "    <link>http://example.com/news/" +
           n +
           "</link>\n"
           "    <description>" +
           html +
           "</description>\n"
           "    <pubDate>Sun, 31 Jul 2005 12:29:29 +0200</pubDate>\n"
           "    <author>redakcja@example.com</author>\n"
           "    <category>Kraj</category>\n"
           "    <guid isPermaLink=\"true\">http://example.com/news/" +
           n +
           "</guid>\n"
           "    <comments>http://example.com/news/" +
           n +
           "#komentarze</comments>\n"
           "  </item>\n";
}

// Writes the channel header, then items 0 to items-1, then the closing tags, in that order. A
// count of zero still gives a well-formed feed with an empty channel. The QFile closes and flushes
// in its destructor on return.
void write_feed(const QString& path, int items) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
               "  <title>Kanał testowy</title>\n  <link>http://example.com/</link>\n"
               "  <description>Benchmark</description>\n");
    for (int i = 0; i < items; ++i)
        file.write(generated_item(i));
    file.write("</channel>\n</rss>\n");
}

// Peak resident memory of this process so far, in kB.
long peak_rss_kb() {
    // VmHWM never decreases during a process, so this reading is the largest resident size reached
    // up to now. The result is 0 when /proc cannot be read or the line is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line has the form "VmHWM: <number> kB": mid(6) drops the key, and trimmed plus split
        // leave the number before the unit.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Parses the same way as peak_rss_kb, but VmRSS is the present resident size. It serves as the
// baseline before a parse.
long current_rss_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

struct ChildRun {
    double seconds = 0;
    long max_rss_kb = 0;
    int status = -1;
};

// Times one xmllint --noout run from spawn to reap. posix_spawn does not search PATH, so xmllint
// must be a full path, which findExecutable supplies. If the spawn fails, status stays -1, and
// main treats that as a failure.
ChildRun run_xmllint(const QByteArray& xmllint, const QByteArray& file) {
    char* argv[] = {const_cast<char*>(xmllint.constData()), const_cast<char*>("--noout"),
                    const_cast<char*>(file.constData()), nullptr};
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0)
        return run;
    rusage usage{};
    // wait4 both reaps the child and fills usage. On Linux ru_maxrss is the child's peak resident
    // size in kilobytes, the same unit as the /proc readings.
    wait4(pid, &run.status, 0, &usage);
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.max_rss_kb = usage.ru_maxrss;
    return run;
}

// Times one full parse_feed_file call into fresh containers, the channel reset included. The
// return value is computed before items and channel are destroyed, so freeing them is not timed.
double parse_ours(const QString& path, qsizetype* items_read) {
    QElapsedTimer timer;
    timer.start();
    QList<TItem> items;
    TChannel channel;
    reset_channel(channel);
    parse_feed_file(path, items, channel);
    *items_read = items.size();
    return timer.nsecsElapsed() / 1e9;
}

// Builds and frees a full libxml2 tree in this process as a reference point. XML_PARSE_NONET keeps
// libxml2 from fetching anything over the network.
double parse_raw_libxml2(const QByteArray& path) {
    QElapsedTimer timer;
    timer.start();
    xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT);
    xmlFreeDoc(doc);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number. A bad ITEMS then writes an empty channel, and a
    // bad RUNS skips the timed loop, leaving the best times at their 1e9 start.
    const int item_count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        std::fputs("xmllint not found (Debian package libxml2-utils)\n", stderr);
        return 1;
    }
    // The temporary directory is created even when FILE is given. Only the default feed inside it
    // is removed at exit.
    QTemporaryDir dir;
    const QString path =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : dir.filePath(QStringLiteral("bench-feed.xml"));
    write_feed(path, item_count);
    // Decimal megabytes, as used for MB/s: 10,000,000 bytes gives 10.0.
    const double megabytes = QFile(path).size() / 1e6;
    const QByteArray native_path = QFile::encodeName(path);

    // Peak memory first, from a single parse in a fresh process state.
    const long rss_before = current_rss_kb();
    // This parse runs before any libxml2 tree is built in this process, because VmHWM only grows;
    // measured later, the peak could belong to xmlReadFile. It also warms the file cache ahead of
    // the timed runs.
    qsizetype items_read = 0;
    parse_ours(path, &items_read);
    const long our_peak_growth_kb = peak_rss_kb() - rss_before;

    // Each time keeps the best run, starting from 1e9 s so the first run always replaces it. For
    // xmllint's memory the largest peak is kept instead.
    double ours = 1e9, raw = 1e9, lint = 1e9;
    long lint_rss_kb = 0;
    for (int i = 0; i < runs; ++i) {
        ours = std::min(ours, parse_ours(path, &items_read));
        raw = std::min(raw, parse_raw_libxml2(native_path));
        const ChildRun run = run_xmllint(QFile::encodeName(xmllint), native_path);
        // status is the raw wait status, so any nonzero value stops the benchmark, including the
        // -1 of a failed spawn.
        if (run.status != 0) {
            std::fputs("xmllint failed\n", stderr);
            return 1;
        }
        lint = std::min(lint, run.seconds);
        lint_rss_kb = std::max(lint_rss_kb, run.max_rss_kb);
    }

    // Converts to binary kilobytes to match the kB of the RSS figures. For example, 10,000,000
    // bytes gives 9765.6 kB, so a growth of 48,828 kB prints as 5.00 x file size.
    const double file_kb = megabytes * 1e6 / 1024;
    std::printf("file: %.2f MB, %d items generated, %lld read; best of %d runs\n", megabytes,
                item_count, static_cast<long long>(items_read), runs);
    std::printf("parse_feed_file:        %7.1f ms  %7.1f MB/s\n", ours * 1e3, megabytes / ours);
    std::printf("xmllint --noout:        %7.1f ms  %7.1f MB/s\n", lint * 1e3, megabytes / lint);
    std::printf("libxml2 xmlReadFile:    %7.1f ms  %7.1f MB/s (in process, for reference)\n",
                raw * 1e3, megabytes / raw);
    std::printf("time ratio ours/xmllint: %.2f (goal <= 2.5); ours/in-process libxml2: %.2f\n",
                ours / lint, ours / raw);
    std::printf("peak memory growth of parse_feed_file: %.1f MB = %.2f x file size (goal < 6)\n",
                our_peak_growth_kb / 1024.0, our_peak_growth_kb / file_kb);
    std::printf("xmllint peak resident memory: %.1f MB = %.2f x file size\n", lint_rss_kb / 1024.0,
                lint_rss_kb / file_kb);
    return 0;
}
