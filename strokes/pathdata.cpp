/*
 * Turns the text of an SVG "d" attribute into a QPainterPath in one left-to-right pass. The parser
 * takes a command letter, then reads groups of numbers for it as long as another number follows,
 * adding each group to the path at once. Between groups it carries the current point, the
 * subpath's start, the last curve's control point and the last command, because relative, closing
 * and smooth commands are worked out from them. Anything malformed throws, so no partly read path
 * is returned.
 */
#include "pathdata.h"

#include "exception.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// Serves one parse: the cursor and path state are never reset, and the text is a view that must
// outlive the parser.
class Parser
{
public:
    explicit Parser(QStringView data) : m_data(data) {}

    QPainterPath run()
    {
        skipSpace();
        if (atEnd())
            fail(u"the path data is empty");
        while (true) {
            skipSpace();
            if (atEnd())
                break;
            const QChar c = m_data[m_pos];
            if (!isCommand(c))
                fail(u"expected a command letter");
            ++m_pos;
            if (m_path.elementCount() == 0 && c != u'M' && c != u'm')
                fail(u"the path must start with a moveto");
            command(c.unicode());
            // number() swallows a comma after its figure, so "M1,2,L3,4" arrives here with m_comma
            // still set and is refused.
            if (m_comma)
                fail(u"a comma must be followed by a number");
        }
        return m_path;
    }

private:
    // A is accepted as a letter so that command() can refuse arcs with a message of their own.
    static bool isCommand(QChar c) { return QStringView(u"MmLlHhVvCcSsQqTtZzAa").contains(c); }

    bool atEnd() const { return m_pos >= m_data.size(); }

    static bool isSpace(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    }

    void skipSpace()
    {
        while (!atEnd() && isSpace(m_data[m_pos]))
            ++m_pos;
    }

    [[noreturn]] void fail(QStringView why) const
    {
        throw Exception(QStringLiteral("bad path data at position %1: %2").arg(m_pos).arg(why));
    }

    bool numberAhead() const
    {
        if (atEnd())
            return false;
        const QChar c = m_data[m_pos];
        return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+';
    }

    // A number, then the optional comma-and-space that may stand before the next one.
    double number()
    {
        skipSpace();
        const qsizetype begin = m_pos;
        auto digits = [this] {
            qsizetype n = 0;
            while (!atEnd() && m_data[m_pos] >= u'0' && m_data[m_pos] <= u'9') {
                ++m_pos;
                ++n;
            }
            return n;
        };
        if (!atEnd() && (m_data[m_pos] == u'-' || m_data[m_pos] == u'+'))
            ++m_pos;
        // Scanning stops at the first character that cannot extend the number, so packed data
        // splits by itself: "10-5" gives 10 and -5, "1.5.5" gives 1.5 and .5. Digits on either
        // side of the point are enough, but a lone "." or sign is refused.
        qsizetype mantissa = digits();
        if (!atEnd() && m_data[m_pos] == u'.') {
            ++m_pos;
            mantissa += digits();
        }
        if (mantissa == 0) {
            m_pos = begin;
            fail(u"expected a number");
        }
        if (!atEnd() && (m_data[m_pos] == u'e' || m_data[m_pos] == u'E')) {
            ++m_pos;
            if (!atEnd() && (m_data[m_pos] == u'-' || m_data[m_pos] == u'+'))
                ++m_pos;
            if (digits() == 0)
                fail(u"an exponent needs digits");
        }
        // from_chars takes no leading '+'.
        const qsizetype from = m_data[begin] == u'+' ? begin + 1 : begin;
        const std::string text = m_data.sliced(from, m_pos - from).toString().toStdString();
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Catches values such as 1e999, which scan well but do not fit a double.
        if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
            m_pos = begin;
            fail(u"number out of range");
        }
        skipSpace();
        m_comma = !atEnd() && m_data[m_pos] == u',';
        if (m_comma) {
            ++m_pos;
            skipSpace();
        }
        return value;
    }

    // Leaves m_current alone, so all points of one relative curve are offsets from where that
    // curve starts.
    QPointF point(bool relative)
    {
        // Two statements, because C++ leaves the order of evaluating function arguments open and x
        // must be read before y.
        const double x = number();
        const double y = number();
        return relative ? m_current + QPointF(x, y) : QPointF(x, y);
    }

    // Commands other than moveto continue the closed subpath from its start point.
    void beginDrawing()
    {
        if (m_closed) {
            m_path.moveTo(m_subpathStart);
            m_closed = false;
        }
    }

    void command(char16_t c)
    {
        const bool relative = QChar(c).isLower();
        const char16_t kind = QChar(c).toUpper().unicode();
        if (kind == u'Z') {
            m_path.closeSubpath();
            m_current = m_subpathStart;
            m_closed = true;
            m_last = kind;
            return;
        }
        if (kind == u'A')
            fail(u"arc commands are not supported");
        bool first = true;
        do {
            switch (kind) {
            case u'M':
                if (first) {
                    m_current = point(relative);
                    m_path.moveTo(m_current);
                    m_subpathStart = m_current;
                    m_closed = false;
                } else {
                    // Further pairs after a moveto are lines: at the start of the data, "m 1 1 2
                    // 0" moves to (1,1) and draws to (3,1).
                    m_current = point(relative);
                    m_path.lineTo(m_current);
                }
                break;
            case u'L':
                beginDrawing();
                m_current = point(relative);
                m_path.lineTo(m_current);
                break;
            case u'H': {
                beginDrawing();
                const double x = number();
                m_current.setX(relative ? m_current.x() + x : x);
                m_path.lineTo(m_current);
                break;
            }
            case u'V': {
                beginDrawing();
                const double y = number();
                m_current.setY(relative ? m_current.y() + y : y);
                m_path.lineTo(m_current);
                break;
            }
            case u'C':
            case u'S': {
                beginDrawing();
                const bool smooth = kind == u'S';
                // The first control point mirrors the previous one through the current point, but
                // only straight after another cubic; otherwise m_control belongs to some earlier
                // curve. With m_control (20,10) and m_current (20,0) it becomes (20,-10).
                const QPointF c1 =
                    smooth
                        ? (m_last == u'C' || m_last == u'S' ? 2 * m_current - m_control : m_current)
                        : point(relative);
                const QPointF c2 = point(relative);
                const QPointF end = point(relative);
                m_path.cubicTo(c1, c2, end);
                m_control = c2;
                m_current = end;
                break;
            }
            case u'Q':
            case u'T': {
                beginDrawing();
                const bool smooth = kind == u'T';
                const QPointF c =
                    smooth
                        ? (m_last == u'Q' || m_last == u'T' ? 2 * m_current - m_control : m_current)
                        : point(relative);
                const QPointF end = point(relative);
                m_path.quadTo(c, end);
                // A T stores its worked-out control point too, so a run of T commands keeps
                // mirroring the one before.
                m_control = c;
                m_current = end;
                break;
            }
            }
            // Set inside the loop, so a repeated S or T group sees the group before it as its
            // predecessor.
            m_last = kind;
            first = false;
        } while (numberAhead());
    }

    QStringView m_data;
    qsizetype m_pos = 0;
    QPainterPath m_path;
    QPointF m_current;
    QPointF m_subpathStart;
    QPointF m_control;
    char16_t m_last = 0;
    bool m_closed = false;
    bool m_comma = false;
};

} // namespace

QPainterPath PathData::parse(QStringView data)
{
    return Parser(data).run();
}
