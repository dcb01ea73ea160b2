#pragma once

// The camera reader exists only in builds with Qt Multimedia (phones and tablets); desktop builds
// read codes with the keyboard-wedge scanner and leave this out entirely.
#ifdef QUILLON_HAVE_CAMERA

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;
class QWidget;

/// The back camera with a scanning window, decoding every code format ZXing reads. Frames are
/// decoded on the UI thread, a few per second, while the reader is neither paused nor stopped.
class CameraScanner
{
public:
    explicit CameraScanner(std::function<void(const QString &code)> onCode);
    ~CameraScanner();
    CameraScanner(const CameraScanner &) = delete;
    CameraScanner &operator=(const CameraScanner &) = delete;

    /// The live view with its overlay; owned by whichever layout it is put in.
    QWidget *view() const;

    void start();
    void pause();
    void resume();
    void stop();
    /// Gives the camera back to the system; the reader is unusable afterwards.
    void release();

    /// Text of the first code found in a frame, or "" (a frame with an unreadable code).
    static std::optional<QString> decode(const QVideoFrame &frame);

private:
    void onFrame(const QVideoFrame &frame);

    std::function<void(const QString &)> m_onCode;
    std::unique_ptr<QMediaCaptureSession> m_session;
    QPointer<QCamera> m_camera;
    QPointer<QVideoSink> m_sink;
    QPointer<QWidget> m_view;
    QElapsedTimer m_sinceDecode;
    bool m_paused = false;
    bool m_stopped = false;
};

#endif
