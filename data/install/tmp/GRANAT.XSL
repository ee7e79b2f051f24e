<?xml version="1.0" encoding="UTF-8"?>
<!-- Renders the reader's display document (tmpdsp.xml): the channel heading
     and its items, navy on white. Every value is written as text. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <xsl:template match="/">
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="rss/channel/title"/></title>
        <style type="text/css">
          body { margin: 0; background: #ffffff; color: #1b2a41;
                 font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10pt; }
          .kanal { background: #102a5c; color: #ffffff; padding: 10px 14px; }
          .kanal h1 { margin: 0; font-size: 14pt; }
          .kanal a { color: #ffffff; }
          .kanal p { margin: 6px 0 0 0; color: #d6e0f5; }
          .newsy { padding: 6px 14px; }
          .news { border-bottom: 1px solid #c8d3ea; padding: 8px 0; }
          .news h2 { margin: 0 0 4px 0; font-size: 11pt; }
          .news h2 a { color: #102a5c; text-decoration: none; }
          .news h2 a:hover { text-decoration: underline; }
          .dane { color: #5a6a8a; font-size: 8.5pt; margin-bottom: 4px; }
          .dane span { margin-right: 12px; }
          .opis { white-space: pre-wrap; line-height: 1.4; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="rss/channel"/>
      </body>
    </html>
  </xsl:template>

  <!-- True for the addresses that may become links: web, ftp and mail. -->
  <xsl:template name="link-allowed">
    <xsl:param name="address"/>
    <xsl:variable name="a" select="translate(normalize-space($address),
        'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz')"/>
    <xsl:if test="starts-with($a, 'http://') or starts-with($a, 'https://')
                  or starts-with($a, 'ftp://') or starts-with($a, 'mailto:')">yes</xsl:if>
  </xsl:template>

  <xsl:template match="channel">
    <xsl:if test="normalize-space(title) != '' or normalize-space(description) != ''">
      <div class="kanal">
        <xsl:variable name="linked">
          <xsl:call-template name="link-allowed"><xsl:with-param name="address" select="link"/></xsl:call-template>
        </xsl:variable>
        <h1>
          <xsl:choose>
            <xsl:when test="$linked = 'yes'">
              <a href="{link}"><xsl:value-of select="title"/></a>
            </xsl:when>
            <xsl:otherwise><xsl:value-of select="title"/></xsl:otherwise>
          </xsl:choose>
        </h1>
        <xsl:if test="normalize-space(description) != ''">
          <p><xsl:value-of select="description"/></p>
        </xsl:if>
      </div>
    </xsl:if>
    <div class="newsy">
      <xsl:apply-templates select="item"/>
    </div>
  </xsl:template>

  <xsl:template match="item">
    <div class="news">
      <xsl:variable name="linked">
        <xsl:call-template name="link-allowed"><xsl:with-param name="address" select="link"/></xsl:call-template>
      </xsl:variable>
      <h2>
        <xsl:choose>
          <xsl:when test="$linked = 'yes'">
            <a href="{link}"><xsl:value-of select="title"/></a>
          </xsl:when>
          <xsl:otherwise><xsl:value-of select="title"/></xsl:otherwise>
        </xsl:choose>
      </h2>
      <div class="dane">
        <xsl:if test="normalize-space(pubDate) != ''">
          <span class="data"><xsl:value-of select="pubDate"/></span>
        </xsl:if>
        <xsl:if test="normalize-space(author) != ''">
          <span class="autor">Autor: <xsl:value-of select="author"/></span>
        </xsl:if>
        <xsl:if test="normalize-space(category) != ''">
          <span class="kategoria">Kategoria: <xsl:value-of select="category"/></span>
        </xsl:if>
        <xsl:if test="normalize-space(item_chnl_title) != ''">
          <span class="zrodlo"><xsl:value-of select="item_chnl_title"/></span>
        </xsl:if>
      </div>
      <div class="opis"><xsl:value-of select="description"/></div>
    </div>
  </xsl:template>
</xsl:stylesheet>
