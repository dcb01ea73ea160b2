#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

/// An on-screen QR code: black modules on white, each module a whole number of pixels so a phone
/// camera reads it at any size the layout gives. An empty or unencodable text draws a blank square.
class QrCodeView : public QWidget
{
    Q_OBJECT
public:
    explicit QrCodeView(QWidget *parent = nullptr);
    explicit QrCodeView(const QString &text, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    /// White space around the symbol, in pixels.
    int padding() const { return m_padding; }
    void setPadding(int pixels);
    /// The edge length the view asks its layout for.
    void setPreferredSize(int pixels);
    /// Modules per side of the encoded symbol; 0 when there is nothing to draw.
    int moduleCount() const { return m_modules; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

    /// The symbol of `text` as an image of `size` x `size` pixels (tests and previews).
    static QImage render(const QString &text, int size, int padding = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void encode();
    static void paintModules(QPainter &painter, const QRect &area, const QVector<bool> &bits, int modules,
                             int padding);

    QString m_text;
    QVector<bool> m_bits;
    int m_modules = 0;
    int m_padding = 0;
    int m_preferred = 240;
};
