<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Watchpost</name>
    <message>
        <source>monitor</source>
        <translation>Live view</translation>
    </message>
    <message>
        <source>playback</source>
        <translation>Playback</translation>
    </message>
    <message>
        <source>FullScreen</source>
        <translation>Full screen</translation>
    </message>
    <message>
        <source>1ch</source>
        <translation>1 video window</translation>
    </message>
    <message>
        <source>4ch</source>
        <translation>4 video windows</translation>
    </message>
    <message>
        <source>6ch</source>
        <translation>6 video windows</translation>
    </message>
    <message>
        <source>8ch</source>
        <translation>8 video windows</translation>
    </message>
    <message>
        <source>9ch</source>
        <translation>9 video windows</translation>
    </message>
    <message>
        <source>10ch</source>
        <translation>10 video windows</translation>
    </message>
    <message>
        <source>12ch</source>
        <translation>12 video windows</translation>
    </message>
    <message>
        <source>16ch</source>
        <translation>16 video windows</translation>
    </message>
    <message>
        <source>Sequential</source>
        <translation>Start sequential paging</translation>
    </message>
    <message>
        <source>SequentialDisable</source>
        <translation>Stop sequential paging</translation>
    </message>
    <message>
        <source>SequentialSelect</source>
        <translation>Sequential interval</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Notification</source>
        <translation>Events</translation>
    </message>
    <message>
        <source>about</source>
        <translation>About</translation>
    </message>
    <message>
        <source>logout</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>ManualRecord</source>
        <translation>Start manual recording</translation>
    </message>
    <message>
        <source>ManualRecordDisable</source>
        <translation>Stop manual recording</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Turn audio on</translation>
    </message>
    <message>
        <source>AudioDisable</source>
        <translation>Turn audio off</translation>
    </message>
    <message>
        <source>SnapShot</source>
        <translation>Snapshot</translation>
    </message>
    <message>
        <source>Digital Zoom</source>
        <translation>Turn digital zoom on</translation>
    </message>
    <message>
        <source>Digital ZoomDisable</source>
        <translation>Turn digital zoom off</translation>
    </message>
    <message>
        <source>ClearDGZ</source>
        <translation>Clear zoom</translation>
    </message>
    <message>
        <source>UndoDGZ</source>
        <translation>Previous zoom</translation>
    </message>
    <message>
        <source>RedoDGZ</source>
        <translation>Next zoom</translation>
    </message>
    <message>
        <source>Camera Config</source>
        <translation>Camera configuration</translation>
    </message>
    <message>
        <source>Camera Info</source>
        <translation>Camera information</translation>
    </message>
    <message>
        <source>Preset</source>
        <translation>Presets</translation>
    </message>
    <message>
        <source>ptzUp</source>
        <translation>Tilt up</translation>
    </message>
    <message>
        <source>ptzDown</source>
        <translation>Tilt down</translation>
    </message>
    <message>
        <source>ptzLeft</source>
        <translation>Pan left</translation>
    </message>
    <message>
        <source>ptzRight</source>
        <translation>Pan right</translation>
    </message>
    <message>
        <source>ptzFar</source>
        <translation>Focus far</translation>
    </message>
    <message>
        <source>ptzNear</source>
        <translation>Focus near</translation>
    </message>
    <message>
        <source>gtk_close</source>
        <translation>Close PTZ controls</translation>
    </message>
</context>
</TS>
