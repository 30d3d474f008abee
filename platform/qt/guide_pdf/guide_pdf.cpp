// Build-time tool: renders one HTML user guide of docs/ as an A4 PDF through
// Qt's own PDF writer and, when asked, as plain text for the Help entries that
// open a guide in the text editor. Each output is written under a temporary
// name and renamed, so a reader never sees half a file.
//
//   guide_pdf <guide.html> <guide.pdf> [<guide.txt>]
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

bool replace(const QString& temporary, const QString& target) {
  QFile::remove(target);
  return QFile::rename(temporary, target);
}

bool write_pdf(QTextDocument& doc, const QString& target, const QString& title) {
  const QString temporary = target + ".part";
  {
    QPdfWriter writer(temporary);
    writer.setTitle(title);
    writer.setCreator("Tessival");
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 18, 18, 18),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    doc.print(&writer);
  }
  return QFileInfo(temporary).size() > 0 && replace(temporary, target);
}

// Mends two habits of Qt's Markdown writer that spoil a guide read as text.
// Each line of a preformatted block comes with a blank line after it (a
// blank line of the block with one more), so a control-file excerpt read
// double-spaced: one blank of every run inside a fenced block is dropped,
// and those before its closing fence. A
// table right after such a block had the closing fence written into its
// first row ("|```" then "Field|Meaning|"): the fence goes on its own line
// and the row gets its "|" back.
QString tidy_markdown(const QString& text) {
  const QStringList lines = text.split('\n');
  QStringList out;
  bool fenced = false, row_start = false;
  int blanks = 0;  // blank lines held back inside a fenced block
  for (const QString& line : lines) {
    if (fenced) {
      if (line.isEmpty()) {
        ++blanks;
        continue;
      }
      // (blank lines at a block's end are none of its own)
      if (line == "```" || line == "|```") {
        blanks = 0;
        out << "```";
        fenced = false;
        row_start = line.startsWith('|');
        continue;
      }
      for (int k = 1; k < blanks; ++k) out << QString();
      blanks = 0;
      out << line;
      continue;
    }
    if (line.startsWith("```")) {
      fenced = true;
      blanks = 0;
      out << line;
      continue;
    }
    out << (row_start ? "|" + line : line);
    row_start = false;
  }
  for (int k = 1; k < blanks; ++k) out << QString();
  return out.join('\n');
}

bool write_text(const QTextDocument& doc, const QString& target) {
  const QString temporary = target + ".part";
  QFile out(temporary);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Markdown keeps the headings, lists and tables readable in a text editor.
  QString text = tidy_markdown(doc.toMarkdown(QTextDocument::MarkdownDialectGitHub));
  text.replace(QChar::Nbsp, ' ');
  if (!text.endsWith('\n')) text += '\n';
  const QByteArray bytes = text.toUtf8();
  const bool ok = out.write(bytes) == bytes.size();
  out.close();
  return ok && replace(temporary, target);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: guide_pdf <guide.html> <guide.pdf> [<guide.txt>]\n");
    return 2;
  }
  // Qt wants a private runtime folder; a build has none of its own.
  QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  QGuiApplication app(argc, argv);
  const QString input = QString::fromLocal8Bit(argv[1]);
  QFile in(input);
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "guide_pdf: cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument doc;
  // Pictures and links of the guide are relative to its own folder.
  doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(input).absoluteDir().absolutePath() + "/"));
  doc.setHtml(QString::fromUtf8(in.readAll()));
  const QString title = doc.metaInformation(QTextDocument::DocumentTitle);
  if (!write_pdf(doc, QString::fromLocal8Bit(argv[2]), title)) {
    std::fprintf(stderr, "guide_pdf: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4 && !write_text(doc, QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "guide_pdf: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
